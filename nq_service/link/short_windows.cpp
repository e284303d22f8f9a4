// The fixed waits for the controller's short answers (see the header).
#include "link/short_windows.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace nq {

namespace {

// A minute at most: a mistyped value must not leave a move hanging for days.
constexpr long kLongestFloorMs = 60000;

}  // namespace

int short_window_floor_of(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const long ms = std::strtol(text, &end, 10);
    if (*end != '\0') return 0;
    if (errno == ERANGE) return static_cast<int>(kLongestFloorMs);
    return static_cast<int>(std::min(ms, kLongestFloorMs));
}

int short_window_ms(int ms) {
    static const int floor_ms = short_window_floor_of(std::getenv("NQ_SHORT_WINDOW_FLOOR_MS"));
    return std::max(ms, floor_ms);
}

}  // namespace nq
