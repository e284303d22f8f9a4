// The reply word table and the classifier over it.
#include "link/classify.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "nq_parsers.h"

namespace nq {
namespace {

constexpr ReplyWord kReplyWords[] = {
#define NQ_REPLY(word, code, first, second, effect) {word, code},
#define NQ_REPLY_WORD(word, code) {word, code},
#include "nq_reply_kinds.def"
};

// A word that contains a word listed before it would never be found (this also
// rules out a word listed twice).
constexpr bool every_word_reachable() {
    for (std::size_t later = 0; later < std::size(kReplyWords); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (std::string_view(kReplyWords[later].word).find(kReplyWords[earlier].word) != std::string_view::npos)
                return false;
    return true;
}
static_assert(every_word_reachable(), "a reply word is listed after a word it contains");

// The words indexed by their first two bytes, so a line is scanned once instead
// of once per word. Each bucket lists its words in table order; the result is
// the same as testing the words one by one in that order.
class WordIndex {
public:
    WordIndex() {
        constexpr int kWords = static_cast<int>(std::size(kReplyWords));
        int count[kBuckets] = {};
        for (int r = 0; r < kWords; ++r) {
            len_[r] = static_cast<std::uint8_t>(std::strlen(kReplyWords[r].word));
            ++count[bucket(kReplyWords[r].word)];
        }
        for (int b = 0; b < kBuckets; ++b) start_[b + 1] = static_cast<std::uint16_t>(start_[b] + count[b]);
        int fill[kBuckets];
        for (int b = 0; b < kBuckets; ++b) fill[b] = start_[b];
        for (int r = 0; r < kWords; ++r) rows_[fill[bucket(kReplyWords[r].word)]++] = static_cast<std::uint16_t>(r);
    }

    // Table position of the first word found in line[0..n), or -1.
    int first_word(const char* line, std::size_t n) const {
        int best = kNone;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const int b = bucket(line + i);
            for (int k = start_[b]; k < start_[b + 1]; ++k) {
                const int r = rows_[k];
                if (r >= best) break;
                if (i + len_[r] <= n && std::memcmp(line + i, kReplyWords[r].word, len_[r]) == 0) {
                    best = r;
                    break;
                }
            }
        }
        return best == kNone ? -1 : best;
    }

private:
    static constexpr int kBuckets = 1024;
    static constexpr int kNone = 1 << 30;
    static int bucket(const char* two) {
        const auto a = static_cast<unsigned char>(two[0]);
        const auto b = static_cast<unsigned char>(two[1]);
        return static_cast<int>((a * 131u + b) % kBuckets);
    }

    std::uint16_t start_[kBuckets + 1] = {};
    std::uint16_t rows_[std::size(kReplyWords)] = {};
    std::uint8_t len_[std::size(kReplyWords)] = {};
};

}  // namespace

std::span<const ReplyWord> reply_words() { return kReplyWords; }

}  // namespace nq

int Get_Json_KeyCode(const char* line) {
    if (!line) return 0;
    static const nq::WordIndex index;
    const int row = index.first_word(line, std::strlen(line));
    return row < 0 ? 0 : nq::kReplyWords[row].code;
}
