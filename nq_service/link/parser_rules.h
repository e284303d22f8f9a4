// Rules every reply parser shares: parse the whole line, case-blind key lookup,
// kind tests, the integer and double views of a number, scaling, bounded array
// and text copies, and the release of the parsed reply on every path.
//
// A parser reads keys in its documented order and stops at the first failure;
// what it stored before the failure stays stored.
#ifndef NQ_LINK_PARSER_RULES_H
#define NQ_LINK_PARSER_RULES_H

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "common/status.h"

namespace nq {

// Statuses a parser returns, in the parsers' own words.
inline constexpr Status kParseOk = NQ_OK;
inline constexpr Status kParseRefused = NQ_ERR_CONTROLLER_FALSE;    // the controller answered false
inline constexpr Status kParseBadKind = NQ_ERR_REPLY_TYPE;          // first-generation "unexpected kind"
inline constexpr Status kParseMissing = NQ_ERR_REPLY_FORMAT;        // not JSON, or a required key is missing
inline constexpr Status kParseBadLength = NQ_ERR_REPLY_LENGTH;      // an array of the wrong length
inline constexpr Status kParseWrongType = NQ_ERR_REPLY_VALUE_TYPE;  // an item of the wrong kind

// Capacity of every per-joint output array.
inline constexpr int kMaxJoints = 7;

// The parsed reply; released when it goes out of scope, whatever path is taken.
class ParsedReply {
public:
    explicit ParsedReply(const char* line) : root_(line ? cJSON_Parse(line) : nullptr) {}
    ~ParsedReply() { cJSON_Delete(root_); }
    ParsedReply(const ParsedReply&) = delete;
    ParsedReply& operator=(const ParsedReply&) = delete;

    explicit operator bool() const { return root_ != nullptr; }
    const cJSON* root() const { return root_; }

private:
    cJSON* root_;
};

// Kind of a JSON item a key must hold; Any takes the item whatever its kind.
enum class Kind { Boolean, Number, String, Array, Object, Any };

// Member `key` of `parent`, letter case ignored, first match; null when missing
// or when `parent` is not an object.
const cJSON* member(const cJSON* parent, const char* key);

bool is_kind(const cJSON* item, Kind kind);

// Integer view: the number truncated toward zero (saturated) to int; true gives 1,
// every other non-number 0.
inline int int_value(const cJSON* item) { return item ? item->valueint : 0; }
// Double view: the number, or 0 for anything that is not a number.
inline double double_value(const cJSON* item) { return item && cJSON_IsNumber(item) ? item->valuedouble : 0.0; }

// "integer / f": the integer view as float, divided in single precision.
inline float int_div(const cJSON* item, float f) { return static_cast<float>(int_value(item)) / f; }
// "double / f": divided in double precision, then narrowed.
inline float double_div(const cJSON* item, double f) { return static_cast<float>(double_value(item) / f); }
// "x 6 / 1000": joint speeds and accelerations, in single precision.
inline float speed_value(const cJSON* item) { return static_cast<float>(int_value(item)) * 6.0f / 1000.0f; }

// A required member of a given kind. `status` is 0 when `item` may be used,
// else `missing` (absent) or `wrong_kind` (present but of another kind).
struct Lookup {
    const cJSON* item;
    Status status;
};
Lookup require(const cJSON* parent, const char* key, Kind kind, Status wrong_kind, Status missing = kParseMissing);

// Parses `line` and runs body(root) on it; 9 when the line is not JSON. The
// parsed reply is released when body returns.
template <class Body>
Status with_reply(const char* line, Body body) {
    ParsedReply reply(line);
    if (!reply) return kParseMissing;
    return body(reply.root());
}

// Reads one required member and stores convert(item) through `out` (when not null).
// Returns 0, or the lookup's status with `out` untouched.
template <class T, class Convert>
Status read_into(const cJSON* parent, const char* key, T* out, Convert convert, Kind kind = Kind::Number,
                 Status wrong_kind = kParseWrongType, Status missing = kParseMissing) {
    const Lookup found = require(parent, key, kind, wrong_kind, missing);
    if (found.status != kParseOk) return found.status;
    if (out) *out = static_cast<T>(convert(found.item));
    return kParseOk;
}

// One output of a set of values read in order with read_fields.
template <class T>
struct Field {
    const char* key;
    T* out;
};

// Number members read in the order given, each into its own output; stops at the
// first one missing (`missing`) or of another kind (`wrong_kind`).
template <class T, class Convert>
Status read_fields(const cJSON* parent, std::initializer_list<Field<T>> fields, Convert convert,
                   Status wrong_kind = kParseWrongType, Status missing = kParseMissing) {
    for (const Field<T>& f : fields)
        if (Status status = read_into(parent, f.key, f.out, convert, Kind::Number, wrong_kind, missing)) return status;
    return kParseOk;
}

// Common conversions for read_into / store_elements.
inline int as_int(const cJSON* item) { return int_value(item); }
inline float as_milli(const cJSON* item) { return int_div(item, 1000.0f); }

// Number of elements of an array item (0 for null or a non-array).
int array_size(const cJSON* array);
// Elements to store from `array` into an output of `capacity` elements.
int stored_count(const cJSON* array, int capacity);

// Stores the first `count` elements of `array` through `convert` into out[0..count).
// The caller has checked count against the array's length and the output's capacity.
template <class T, class Convert>
void store_elements(const cJSON* array, int count, T* out, Convert convert) {
    int i = 0;
    for (const cJSON* e = array ? array->child : nullptr; e && i < count; e = e->next, ++i)
        out[i] = static_cast<T>(convert(e));
}

// Reads array member `key` (missing: `missing`, not an array: `wrong_kind`) and
// stores its elements, at most `capacity`, through convert into out[0..).
// Returns 0 or the status; sets *stored (when not null) to the number stored.
template <class T, class Convert>
Status read_array(const cJSON* parent, const char* key, T* out, int capacity, Convert convert,
                  Status wrong_kind = kParseWrongType, Status missing = kParseMissing, int* stored = nullptr) {
    const Lookup found = require(parent, key, Kind::Array, wrong_kind, missing);
    if (found.status != kParseOk) return found.status;
    const int count = out ? stored_count(found.item, capacity) : 0;
    store_elements(found.item, count, out, convert);
    if (stored) *stored = count;
    return kParseOk;
}

// Reads the entries of a list into a record of `capacity` entries, each with
// read(entry, index), and stops at the first that fails. A list longer than
// the record fills it and gives 10, so the caller learns that entries are
// missing.
template <class Read>
Status read_entries(const cJSON* list, int capacity, Read read) {
    const cJSON* e = list ? list->child : nullptr;
    for (int i = 0; e != nullptr && i < capacity; e = e->next, ++i)
        if (Status status = read(e, i)) return status;
    return e != nullptr ? kParseBadLength : kParseOk;  // entries left over
}

// Joint count (6 or 7) of the connection whose TCP socket is `sock`; 0 when the
// socket is not in the connection table or its entry is not complete yet, so
// every "= joints" array is refused and nothing is ever indexed with -1.
int joint_count_of(int sock);

// Name copy of a fixed-width field: the first `n` bytes of `src`, padded with
// zero bytes; then one terminator when the field has room for it (width > n),
// so a name of exactly `n` characters is terminated whatever the field held.
void copy_name(char* dst, std::size_t width, const char* src, std::size_t n);
// Any other text copy: at most width - 1 characters, always zero-terminated.
void copy_text(char* dst, std::size_t width, const char* src);

// Acknowledgement forms: the status of each kind of the key's item.
//   form   true  false  other  missing  (not JSON: 9)
//   A      0     1      8      9
//   B      0     1      11     9
//   C      0     1      0      9
//   D      0     1      0      8
//   E      0     16     11     9
enum class AckForm { A, B, C, D, E };
Status ack_status(const cJSON* item, AckForm form);
// Parses `line` and maps its member `key` by `form`.
Status parse_ack(const char* line, const char* key, AckForm form);

}  // namespace nq

#endif  // NQ_LINK_PARSER_RULES_H
