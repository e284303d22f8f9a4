// Shared reply-parser rules (see parser_rules.h).
#include "link/parser_rules.h"

#include <cstring>

namespace nq {

// Looks up members of a parsed reply, tests their kind and maps what it finds to a status. The
// lookup gives null alike for a missing key, a null parent and a parent that is no object, so
// require and ack_status see one "absent" case. The items handed back point into the parsed tree,
// so they may be used only while the ParsedReply that owns it is alive.
const cJSON* member(const cJSON* parent, const char* key) {
    if (!parent || !cJSON_IsObject(parent)) return nullptr;
    return cJSON_GetObjectItem(parent, key);
}

bool is_kind(const cJSON* item, Kind kind) {
    switch (kind) {
        case Kind::Boolean: return cJSON_IsBool(item);
        case Kind::Number: return cJSON_IsNumber(item);
        case Kind::String: return cJSON_IsString(item) && item->valuestring != nullptr;
        case Kind::Array: return cJSON_IsArray(item);
        case Kind::Object: return cJSON_IsObject(item);
        case Kind::Any: return item != nullptr;
    }
    return false;
}

Lookup require(const cJSON* parent, const char* key, Kind kind, Status wrong_kind, Status missing) {
    const cJSON* item = member(parent, key);
    if (!item) return {nullptr, missing};
    if (!is_kind(item, kind)) return {nullptr, wrong_kind};
    return {item, kParseOk};
}

int array_size(const cJSON* array) { return cJSON_IsArray(array) ? cJSON_GetArraySize(array) : 0; }

// With a capacity of 7, an array of 9 gives 7, one of 3 gives 3 and a non-array 0.
int stored_count(const cJSON* array, int capacity) {
    const int n = array_size(array);
    return n < capacity ? n : capacity;
}

// Clamping n to width first keeps both the copy and the padding inside dst. With width 8, n 5 and
// "abc", 3 bytes are copied, 2 zeroed and dst[5] terminated, while dst[6] and dst[7] keep their
// old content.
void copy_name(char* dst, std::size_t width, const char* src, std::size_t n) {
    if (!dst || width == 0) return;
    if (n > width) n = width;
    const std::size_t len = src ? strnlen(src, n) : 0;
    std::memcpy(dst, src ? src : "", len);
    std::memset(dst + len, 0, n - len);
    if (width > n) dst[n] = '\0';
}

void copy_text(char* dst, std::size_t width, const char* src) {
    if (!dst || width == 0) return;
    const std::size_t len = src ? strnlen(src, width - 1) : 0;
    std::memcpy(dst, src ? src : "", len);
    dst[len] = '\0';
}

namespace {

struct AckRow {
    Status on_true, on_false, on_other, on_missing;
};

constexpr AckRow ack_row(AckForm form) {
    switch (form) {
        case AckForm::A: return {kParseOk, kParseRefused, kParseBadKind, kParseMissing};
        case AckForm::B: return {kParseOk, kParseRefused, kParseWrongType, kParseMissing};
        case AckForm::C: return {kParseOk, kParseRefused, kParseOk, kParseMissing};
        case AckForm::D: return {kParseOk, kParseRefused, kParseOk, kParseBadKind};
        case AckForm::E: return {kParseOk, NQ_ERR_PATH_INVALID, kParseWrongType, kParseMissing};
    }
    return {kParseOk, kParseRefused, kParseWrongType, kParseMissing};
}

}  // namespace

Status ack_status(const cJSON* item, AckForm form) {
    const AckRow row = ack_row(form);
    // Absence is tested first, because cJSON's kind tests also answer no for null and a missing
    // key would end up as on_other.
    if (!item) return row.on_missing;
    if (cJSON_IsTrue(item)) return row.on_true;
    if (cJSON_IsFalse(item)) return row.on_false;
    return row.on_other;
}

Status parse_ack(const char* line, const char* key, AckForm form) {
    ParsedReply reply(line);
    if (!reply) return kParseMissing;
    return ack_status(member(reply.root(), key), form);
}

}  // namespace nq
