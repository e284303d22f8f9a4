// Chained key reads for the structured reply parsers, on top of the shared parser
// rules: one chain per reply object, stopping at the first failure and keeping
// what was stored before it.
#ifndef NQ_LINK_PARSERS_STRUCT_READER_H
#define NQ_LINK_PARSERS_STRUCT_READER_H

#include <cstddef>
#include <cstring>

#include "link/parser_rules.h"
#include "nq_types.h"

namespace nq::parse {

// Pose array [x, y, z, rx, ry, rz]: micrometres and thousandths of a radian; the
// quaternion is left as it is.
inline void store_pose(const cJSON* array, Pose* pose) {
    for (int i = 0; i < 3; ++i) pose->position[i] = int_div(cJSON_GetArrayItem(array, i), 1000000.0f);
    pose->euler.rx = int_div(cJSON_GetArrayItem(array, 3), 1000.0f);
    pose->euler.ry = int_div(cJSON_GetArrayItem(array, 4), 1000.0f);
    pose->euler.rz = int_div(cJSON_GetArrayItem(array, 5), 1000.0f);
}

// Reads from one JSON object; each read does nothing once one has failed, and
// status() is the first failure or 0.
class Reader {
public:
    explicit Reader(const cJSON* object, Status status = kParseOk) : object_(object), status_(status) {}
    Status status() const { return status_; }
    bool ok() const { return status_ == kParseOk; }
    Reader& fail(Status status) {
        if (ok()) status_ = status;
        return *this;
    }

    // The member of the given kind, or null after a failure (missing: `missing`).
    const cJSON* get(const char* key, Kind kind = Kind::Any, Status wrong = kParseWrongType,
                     Status missing = kParseMissing) {
        if (!ok()) return nullptr;
        const Lookup found = require(object_, key, kind, wrong, missing);
        fail(found.status);
        return found.item;
    }
    const cJSON* array(const char* key, Status wrong = kParseWrongType) { return get(key, Kind::Array, wrong); }
    // Reads inside a member object (missing 9, not an object `wrong`).
    Reader nested(const char* key, Status wrong = kParseWrongType) {
        const cJSON* inner = get(key, Kind::Object, wrong);
        return Reader(inner, status_);
    }

    Reader& integer(const char* key, int* out) {
        if (const cJSON* found = get(key, Kind::Number)) *out = int_value(found);
        return *this;
    }
    Reader& milli(const char* key, float* out) {
        if (const cJSON* found = get(key, Kind::Number)) *out = int_div(found, 1000.0f);
        return *this;
    }
    Reader& flag(const char* key, int* out) {
        if (const cJSON* found = get(key, Kind::Boolean)) *out = cJSON_IsTrue(found) ? 1 : 0;
        return *this;
    }
    template <std::size_t N>
    Reader& text(const char* key, char (&out)[N]) {
        return text(key, out, N);
    }
    Reader& text(const char* key, char* out, std::size_t width) {
        if (const cJSON* found = get(key, Kind::String)) copy_text(out, width, found->valuestring);
        return *this;
    }
    // Name copy of `chars` characters, then a terminator.
    Reader& name(const char* key, char* out, std::size_t chars) {
        if (const cJSON* found = get(key, Kind::String)) copy_name(out, chars + 1, found->valuestring, chars);
        return *this;
    }
    // Runs read(*this) while no read has failed; for optional members.
    template <class Read>
    Reader& when_present(const char* key, Read read) {
        if (ok() && member(object_, key)) read(*this);
        return *this;
    }

private:
    const cJSON* object_;
    Status status_;
};

// A text from a small vocabulary and the value it stands for.
struct Word {
    const char* text;
    int value;
};
template <std::size_t N>
const Word* find_word(const Word (&words)[N], const char* text) {
    for (const Word& w : words)
        if (std::strcmp(w.text, text) == 0) return &w;
    return nullptr;
}

}  // namespace nq::parse

#endif  // NQ_LINK_PARSERS_STRUCT_READER_H
