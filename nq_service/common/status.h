// The status a helper inside the library hands back: a value of nq_status.h's
// table, or a number handed on as it came (the controller's own status, a
// parser's or an exported command's result). Ignoring one is a warning, so no
// failure is dropped on the way to the caller. Exported functions still return
// int: the status converts to it where such a function returns it.
#ifndef NQ_COMMON_STATUS_H
#define NQ_COMMON_STATUS_H

#include <type_traits>

#include "nq_status.h"

namespace nq {

class [[nodiscard]] Status {
public:
    constexpr Status(NQ_Status code) noexcept : code_(code) {}  // NOLINT: a table value is a status

    // A number handed on unchanged, whatever table it belongs to.
    static constexpr Status reported(int code) noexcept { return Status(code); }

    constexpr bool ok() const noexcept { return code_ == NQ_OK; }

    // The exported functions' int; in a condition, true for a failure.
    constexpr operator int() const noexcept { return code_; }  // NOLINT: the exported boundary

private:
    constexpr explicit Status(int code) noexcept : code_(code) {}

    int code_;
};

static_assert(sizeof(Status) == sizeof(int) && std::is_trivially_copyable_v<Status>,
              "a status is returned in a register, like the int it replaces");
static_assert(std::is_convertible_v<NQ_Status, Status> && std::is_convertible_v<Status, int>,
              "table values become statuses, statuses become the exported int");
static_assert(!std::is_convertible_v<int, Status>,
              "a bare number is no status: name it, or hand it on with reported()");

}  // namespace nq

#endif  // NQ_COMMON_STATUS_H
