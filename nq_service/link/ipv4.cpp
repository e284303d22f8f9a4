/*
 * Reads the address in one pass over the text, building it in host order; out is written only once
 * the whole text has passed.
 */
#include "link/ipv4.h"

#include <arpa/inet.h>

#include <cstdint>

namespace nq {

bool parse_ipv4(const char* text, in_addr* out) {
    if (text == nullptr) return false;
    std::uint32_t address = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        if (*p < '0' || *p > '9') return false;
        if (*p == '0' && p[1] >= '0' && p[1] <= '9') return false;
        unsigned value = 0;
        int digits = 0;
        // The digit count is tested first, so value never exceeds 999 and cannot overflow.
        for (; *p >= '0' && *p <= '9'; ++p)
            if (++digits > 3 || (value = value * 10 + static_cast<unsigned>(*p - '0')) > 255) return false;
        address = address << 8 | value;
    }
    if (*p != '\0') return false;
    if (out) out->s_addr = htonl(address);
    return true;
}

}  // namespace nq
