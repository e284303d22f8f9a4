/*
 * Decodes text one UTF-8 sequence at a time and stops at the first malformed sequence or
 * disallowed code point, so empty text passes.
 */
#include "kinematics/description/xml_char.h"

namespace nq::description {
namespace {

bool xml_char(char32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

bool xml_characters(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Sequence length and the smallest code point it may carry (longer forms are overlong).
        const int extra = lead < 0x80                   ? 0
                          : lead >= 0xC0 && lead < 0xE0 ? 1
                          : lead >= 0xE0 && lead < 0xF0 ? 2
                          : lead >= 0xF0 && lead < 0xF8 ? 3
                                                        : -1;
        // The length test keeps every text[i + k] below in range: with 2 bytes left and extra = 2,
        // 2 <= 2 rejects the cut-off sequence.
        if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return false;
        static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
        // The mask drops the length bits of the lead. E2 82 AC has extra = 2: 0xE2 & 0x0F = 0x2,
        // then 0x82, then 0x20AC.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Surrogates (U+D800..U+DFFF) fall outside the XML ranges.
        if (c < kShortest[extra] || !xml_char(c)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

}  // namespace nq::description
