// Rows of settings that carry one int, sent unchanged; each row spells the
// dispatcher, its send-and-wait and its send-only name.
#ifndef NQ_COMMANDS_VALUE_ROWS_H
#define NQ_COMMANDS_VALUE_ROWS_H

#include "commands/family.h"

// {"command": word, key: value}, acknowledged in slot.
#define NQ_INT_ACK_COMMAND(Dispatcher, BlockForm, SendOnlyForm, word, key, slot)                             \
    int BlockForm(int sock, int value) {                                                                     \
        return nq::cmd::ack(sock, slot, std::move(nq::cmd::Request(word).integer(key, value)));              \
    }                                                                                                        \
    int SendOnlyForm(int sock, int value) {                                                                  \
        return nq::cmd::send_only(sock, std::move(nq::cmd::Request(word).integer(key, value)));              \
    }                                                                                                        \
    int Dispatcher(int sock, int value, bool block) {                                                        \
        return nq::cmd::either(                                                                              \
            sock, block, [&] { return BlockForm(sock, value); }, [&] { return SendOnlyForm(sock, value); }); \
    }

#endif  // NQ_COMMANDS_VALUE_ROWS_H
