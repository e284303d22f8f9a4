// Rows of commands that share one shape; each row spells the dispatcher, its
// send-and-wait and its send-only name.
#ifndef NQ_COMMANDS_MOTION_ROWS_H
#define NQ_COMMANDS_MOTION_ROWS_H

#include <utility>

#include "commands/family.h"

// Defines three functions at file scope, so a row takes no semicolon. The two forms come before
// the dispatcher because it calls them. For example, Move_Pause_Cmd(sock, true) runs
// Move_Pause_Cmd_Block, which sends "set_arm_pause" and takes its acknowledgement from
// Set_Arm_Pause_Cmd; with false, Move_Pause_Cmd_NonBlock sends the same word and names no slot.
// The nq::cmd names are written in full, so the macro does not depend on a using directive where
// it is expanded. Keep // comments out of the body: the backslash would join the next line to the
// comment.
#define NQ_PLAIN_ACK_COMMAND(Dispatcher, BlockForm, SendOnlyForm, word, slot)                  \
    int BlockForm(int sock) { return nq::cmd::ack(sock, slot, nq::cmd::Request(word)); }       \
    int SendOnlyForm(int sock) { return nq::cmd::send_only(sock, nq::cmd::Request(word)); }    \
    int Dispatcher(int sock, bool block) {                                                     \
        return nq::cmd::either(                                                                \
            sock, block, [&] { return BlockForm(sock); }, [&] { return SendOnlyForm(sock); }); \
    }

// {"command": word, key: int(value x 1000)}, acknowledged in slot.
#define NQ_LIMIT_COMMAND(Dispatcher, BlockForm, SendOnlyForm, word, key, slot)                               \
    int BlockForm(int sock, float value) {                                                                   \
        return nq::cmd::ack(sock, slot, std::move(nq::cmd::Request(word).scaled(key, value * 1000.0f)));     \
    }                                                                                                        \
    int SendOnlyForm(int sock, float value) {                                                                \
        return nq::cmd::send_only(sock, std::move(nq::cmd::Request(word).scaled(key, value * 1000.0f)));     \
    }                                                                                                        \
    int Dispatcher(int sock, float value, bool block) {                                                      \
        return nq::cmd::either(                                                                              \
            sock, block, [&] { return BlockForm(sock, value); }, [&] { return SendOnlyForm(sock, value); }); \
    }

#endif  // NQ_COMMANDS_MOTION_ROWS_H
