// Reply classification: the controller protocol's vocabulary as an ordered word
// table. A line gets the code of the first word (in table order) that occurs
// anywhere in it, case-sensitively; 0 when none does. The zone and envelope
// replies, which echo names the caller chose, are known by their "command"
// member first.
#ifndef NQ_LINK_CLASSIFY_H
#define NQ_LINK_CLASSIFY_H

#include <span>

namespace nq {

struct ReplyWord {
    const char* word;
    int code;
};

// The ordered table. Where one word contains another, the longer comes first.
std::span<const ReplyWord> reply_words();

}  // namespace nq

#endif  // NQ_LINK_CLASSIFY_H
