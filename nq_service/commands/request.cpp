/*
 * Builds a JSON object through chained calls and prints it as bounded text ending in "\r\n". A bad
 * value does not stop the chain: it clears valid_, which no later call sets again, so the printing
 * step is the one place that reports it. Each tree has a single owner, which frees it on
 * destruction unless a move or object() has handed it on.
 */
#include "commands/request.h"

#include <cmath>
#include <cstring>

#include "link/ipv4.h"
#include "nq_status.h"

namespace nq::cmd {

namespace {
// Room for any printable request; anything longer is refused by every buffer.
constexpr int kScratchBytes = kMaxRequestBytes + 64;
}  // namespace

Request::Request(const char* word) : root_(cJSON_CreateObject()) {
    // Must come before text(), which may clear valid_ again for a null word or a failed
    // allocation.
    valid_ = root_ != nullptr;
    text("command", word);
}

Request::Request() : root_(cJSON_CreateObject()) { valid_ = root_ != nullptr; }

Request::~Request() { cJSON_Delete(root_); }

Request::Request(Request&& other) noexcept : root_(other.root_), valid_(other.valid_) {
    other.root_ = nullptr;
    other.valid_ = false;
}

// Takes ownership of item even on failure, so callers never free it. A null item from a failed
// cJSON call makes the request invalid here. Adding a key twice keeps both members, as cJSON does
// not replace.
void Request::add(const char* key, cJSON* item) {
    if (!item || !root_) {
        cJSON_Delete(item);
        valid_ = false;
        return;
    }
    cJSON_AddItemToObject(root_, key, item);
}

// Truncates toward zero: 1234.9 gives 1234. The lower bound is the next float below -2147483648,
// so that value itself still passes; NaN fails both comparisons and is refused.
bool Request::truncate(float product, int* out) {
    // The cast is defined only for values that fit an int after truncation.
    if (!(product > -2147483904.0f && product < 2147483648.0f)) return false;
    *out = static_cast<int>(product);
    return true;
}

Request& Request::integer(const char* key, long long value) {
    add(key, cJSON_CreateNumber(static_cast<double>(value)));
    return *this;
}

Request& Request::scaled(const char* key, float product) {
    int v = 0;
    if (!truncate(product, &v)) valid_ = false;
    add(key, cJSON_CreateNumber(v));
    return *this;
}

Request& Request::unrounded(const char* key, float product) {
    // cJSON would print NaN or infinity as null, so such a value is refused instead.
    if (!std::isfinite(product)) valid_ = false;
    add(key, cJSON_CreateNumber(static_cast<double>(product)));
    return *this;
}

Request& Request::number(const char* key, double value) {
    if (!std::isfinite(value)) valid_ = false;
    add(key, cJSON_CreateNumber(value));
    return *this;
}

Request& Request::text(const char* key, const char* value) {
    if (!value) valid_ = false;
    add(key, cJSON_CreateString(value ? value : ""));
    return *this;
}

Request& Request::address(const char* key, const char* value) {
    if (!nq::parse_ipv4(value)) valid_ = false;
    return text(key, value);
}

Request& Request::flag(const char* key, bool value) {
    add(key, cJSON_CreateBool(value));
    return *this;
}

Request& Request::ints(const char* key, const int* values, int count) {
    add(key, cJSON_CreateIntArray(values, count));
    return *this;
}

Request& Request::floats(const char* key, const float* values, int count) {
    if (!values) {
        valid_ = false;
        count = 0;
    }
    cJSON* array = cJSON_CreateArray();
    for (int i = 0; array && i < count; ++i) {
        if (!std::isfinite(values[i])) valid_ = false;
        cJSON_AddItemToArray(array, cJSON_CreateNumber(static_cast<double>(values[i])));
    }
    add(key, array);
    return *this;
}

Request& Request::scaled_array(const char* key, const float* values, int count, float factor) {
    int wire[16] = {};
    if (!values || count < 0 || count > 16) {
        valid_ = false;
        count = 0;
    }
    for (int i = 0; i < count; ++i)
        if (!truncate(values[i] * factor, &wire[i])) valid_ = false;
    return ints(key, wire, count);
}

Request& Request::indexed(const char* key, int index, float product) {
    int pair[2] = {index, 0};
    if (!truncate(product, &pair[1])) valid_ = false;
    return ints(key, pair, 2);
}

Request& Request::joints(const char* key, const float* values, float factor, const Conn& conn) {
    return scaled_array(key, values, conn.seventh ? 7 : 6, factor);
}

Request& Request::pose(const char* key, const Pose& p) {
    const float v[6] = {p.position[0] * 1000000.0f, p.position[1] * 1000000.0f, p.position[2] * 1000000.0f,
                        p.euler.rx * 1000.0f,       p.euler.ry * 1000.0f,       p.euler.rz * 1000.0f};
    // The factor is 1 because v is already scaled, differently for its two halves: position 0.25
    // becomes 250000, angle 1.5 becomes 1500.
    return scaled_array(key, v, 6, 1.0f);
}

Request& Request::object(const char* key, Request&& child) {
    if (!child.valid_) valid_ = false;
    add(key, child.root_);
    // add() has either attached the child's tree or deleted it, so the child's destructor must not
    // free it again.
    child.root_ = nullptr;
    return *this;
}

Status Request::print(RequestText& out, std::size_t capacity) const { return print_as(out, capacity, true); }

Status Request::print_compact(RequestText& out, std::size_t capacity) const { return print_as(out, capacity, false); }

Status Request::print_as(RequestText& out, std::size_t capacity, bool formatted) const {
    out.len = 0;
    out.data[0] = '\0';
    if (!valid_ || capacity > kMaxRequestBytes) return NQ_ERR_ARGUMENT;
    char scratch[kScratchBytes];
    if (!cJSON_PrintPreallocated(root_, scratch, kScratchBytes, formatted ? 1 : 0)) return NQ_ERR_ARGUMENT;
    const std::size_t n = std::strlen(scratch);
    // With capacity 300 a text of 297 characters still fits and gives len 299; 298 is refused.
    if (n + 3 > capacity) return NQ_ERR_ARGUMENT;  // text, "\r\n" and the zero
    std::memcpy(out.data, scratch, n);
    std::memcpy(out.data + n, "\r\n", 3);
    out.len = static_cast<int>(n + 2);
    return NQ_OK;
}

}  // namespace nq::cmd
