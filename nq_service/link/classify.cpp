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

// Replies that echo names a user chose (frames, programs, safety zones, tool
// envelopes, the Wi-Fi network). A name may hold a word listed before the
// reply's own ("point", "movej", "timer", ...), which would send the reply
// elsewhere; these replies are known by their "command" or "state" member
// before the words are searched.
struct NamedReply {
    std::string_view kind;  // the member's value
    std::string_view word;  // the table's word for this reply
};
constexpr NamedReply kNamedReplies[] = {
    {"current_tool_frame", "current_tool_frame"},
    {"given_tool_frame", "given_tool_frame"},
    {"get_tool_frame", "get_tool_frame"},
    {"total_tool_frame", "total_tool_frame"},
    {"current_work_frame", "current_work_frame"},
    {"given_work_frame", "given_work_frame"},
    {"get_work_frame", "get_work_frame"},
    {"total_work_frame", "total_work_frame"},
    {"get_program_trajectory_list", "get_program_trajectory_list"},
    {"get_electronic_fence_config", "get_electronic_fence_config"},
    {"given_electronic_fence_config", "given_electronic_fence_config"},
    {"get_electronic_fence_list_names", "get_electronic_fence_list_names"},
    {"get_electronic_fence_list_infos", "get_electronic_fence_list_infos"},
    {"get_virtual_wall_config", "get_virtual_wall_config"},
    {"get_tool_envelope", "velope"},
    {"get_wifi_net", "get_wifi_net"},
};

constexpr int row_of(std::string_view word) {
    for (std::size_t r = 0; r < std::size(kReplyWords); ++r)
        if (word == kReplyWords[r].word) return static_cast<int>(r);
    return -1;
}

constexpr bool every_named_reply_listed() {
    for (const NamedReply& n : kNamedReplies)
        if (row_of(n.word) < 0) return false;
    return true;
}
static_assert(every_named_reply_listed(), "a named reply's word is not in the table");

// The text of the line's member key (quoted), or empty. A quote inside a JSON
// string is escaped, so a name cannot fake a member.
std::string_view member_text(std::string_view line, std::string_view key) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return {};
    std::size_t i = at + key.size();
    const auto skip_blanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    skip_blanks();
    if (i >= line.size() || line[i] != ':') return {};
    ++i;
    skip_blanks();
    if (i >= line.size() || line[i] != '"') return {};
    const std::size_t start = i + 1;
    const std::size_t end = line.find('"', start);
    return end == std::string_view::npos ? std::string_view{} : line.substr(start, end - start);
}

// Table row of a reply that echoes caller names, or -1.
int named_reply_row(std::string_view line) {
    for (std::string_view key : {std::string_view("\"command\""), std::string_view("\"state\"")}) {
        const std::string_view kind = member_text(line, key);
        if (kind.empty()) continue;
        for (const NamedReply& n : kNamedReplies)
            if (kind == n.kind) return row_of(n.word);
    }
    return -1;
}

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
    const std::size_t n = std::strlen(line);
    if (const int named = nq::named_reply_row({line, n}); named >= 0) return nq::kReplyWords[named].code;
    const int row = index.first_word(line, n);
    return row < 0 ? 0 : nq::kReplyWords[row].code;
}
