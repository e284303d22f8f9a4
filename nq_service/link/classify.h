// Reply classification: the controller protocol's vocabulary as an ordered word
// table. A line gets the code of the first word (in table order) that occurs
// anywhere in it, case-sensitively; 0 when none does. Replies that echo names a
// user chose (frames, programs, safety zones, tool envelopes, the Wi-Fi
// network) are known by their "command" or "state" member first.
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
