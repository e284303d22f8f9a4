// Small helpers of the simulated peripheral families: reading a request's
// numbers and texts, answering with a JSON object built member by member.
#ifndef NQ_TESTING_SIM_JSON_REPLY_H
#define NQ_TESTING_SIM_JSON_REPLY_H

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "sim_controller.h"

namespace nq::sim {

// What the arm's records hold of a request's number: a whole number (the
// wire's integers) or any finite one, within [lo, hi]. A number the records
// cannot hold (a fraction where the wire carries integers, 1e300, a joint
// number 1.5) is refused, never wrapped, saturated or rounded into one.
struct Range {
    double lo;
    double hi;
    bool whole = true;
};
// A wire integer: the arm and the library keep it as a 32-bit int.
inline constexpr Range kWhole{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
// A number sent with its fraction: kept as a float.
inline constexpr Range kFraction{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false};
// Whole numbers lo..hi: joint, channel and list numbers, codes.
constexpr Range whole_in(int lo, int hi) { return {static_cast<double>(lo), static_cast<double>(hi)}; }

// Whether item is a number that range holds.
inline bool holds(const Range& range, const cJSON* item) {
    if (!cJSON_IsNumber(item)) return false;
    const double v = item->valuedouble;
    return std::isfinite(v) && v >= range.lo && v <= range.hi && (!range.whole || v == std::floor(v));
}
// Whether every number within item (at any depth of arrays and objects) is
// one that range holds; texts and flags are not numbers and pass.
inline bool holds_all(const Range& range, const cJSON* item) {
    if (cJSON_IsNumber(item)) return holds(range, item);
    for (const cJSON* e = item && (cJSON_IsArray(item) || cJSON_IsObject(item)) ? item->child : nullptr; e; e = e->next)
        if (!holds_all(range, e)) return false;
    return true;
}

// The checked reader of a request's numbers, which every handler reads them
// through. A number the range does not hold reads as the fallback and refuses
// the request: the handler then answers with its usual refusal (ok() false)
// and changes nothing.
class Numbers {
public:
    Numbers() = default;  // for items alone
    explicit Numbers(const Request& r) : object_(r.json.get()) {}

    // A number the request must carry (absent or another type refuses too).
    int whole(const char* key, Range range = kWhole) { return whole(member(key), range); }
    int whole(const cJSON* item, Range range = kWhole) { return static_cast<int>(number(item, range, true, 0)); }
    double fraction(const cJSON* item, Range range = kFraction) { return number(item, range, true, 0); }
    // A number the request may leave out (or send as another type): fallback then.
    int whole_or(const char* key, int fallback, Range range = kWhole) { return whole_or(member(key), fallback, range); }
    int whole_or(const cJSON* item, int fallback, Range range = kWhole) {
        return static_cast<int>(number(item, range, false, fallback));
    }
    // Every number within a member kept as sent; the member may be left out.
    Numbers& each(const char* key, Range range = kWhole) {
        ok_ = holds_all(range, member(key)) && ok_;
        return *this;
    }
    // Every number of the request.
    Numbers& all(Range range = kWhole) {
        ok_ = holds_all(range, object_) && ok_;
        return *this;
    }
    bool ok() const { return ok_; }

private:
    const cJSON* member(const char* key) const { return cJSON_GetObjectItemCaseSensitive(object_, key); }
    double number(const cJSON* item, const Range& range, bool required, double fallback) {
        if (holds(range, item)) return item->valuedouble;
        if (required || cJSON_IsNumber(item)) ok_ = false;
        return fallback;
    }

    const cJSON* object_ = nullptr;
    bool ok_ = true;
};

// A text member; fallback when absent or not a text.
inline std::string text_member(const Request& r, const char* key, const std::string& fallback = "") {
    const cJSON* v = r.member(key);
    return cJSON_IsString(v) && v->valuestring ? std::string(v->valuestring) : fallback;
}

using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// The item printed on one line; empty when it cannot be printed.
inline std::string json_text(const cJSON* item) {
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(item), cJSON_free);
    return text ? std::string(text.get()) : std::string();
}

// An object whose first member is "command": word, for replies built with cJSON's own calls.
inline Json reply_object(const char* word) {
    Json o(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(o.get(), "command", word);
    return o;
}

// The object as a reply line.
inline Reply answer_json(const Json& o) { return answer(json_text(o.get())); }

// {"command": word, key: flag}, the usual verdict of a setting or a move.
inline std::string verdict(const std::string& word, const char* key, bool flag) {
    Json o = reply_object(word.c_str());
    cJSON_AddBoolToObject(o.get(), key, flag);
    return json_text(o.get());
}
inline Reply answer_flag(const std::string& word, const char* key, bool flag) {
    return answer(verdict(word, key, flag));
}
// The verdict of a command the simulator keeps nothing of: true when the arm
// holds every number of it (wire integers).
inline Reply answer_held(const Request& r, const char* key) {
    return answer_flag(r.command, key, Numbers(r).all().ok());
}

// A reply object: {"command": word, ...} printed on one line.
class JsonReply {
public:
    explicit JsonReply(const char* key = nullptr, const std::string& word = "")
        : root_(cJSON_CreateObject(), cJSON_Delete) {
        if (key) text(key, word);
    }
    JsonReply& number(const char* key, double v) {
        cJSON_AddNumberToObject(root_.get(), key, v);
        return *this;
    }
    JsonReply& text(const char* key, const std::string& v) {
        cJSON_AddStringToObject(root_.get(), key, v.c_str());
        return *this;
    }
    JsonReply& flag(const char* key, bool v) {
        cJSON_AddBoolToObject(root_.get(), key, v);
        return *this;
    }
    template <class Range>
    JsonReply& numbers(const char* key, const Range& values) {
        cJSON* a = cJSON_AddArrayToObject(root_.get(), key);
        for (auto v : values) cJSON_AddItemToArray(a, cJSON_CreateNumber(static_cast<double>(v)));
        return *this;
    }
    JsonReply& object(const char* key, JsonReply&& child) {
        cJSON_AddItemToObject(root_.get(), key, child.root_.release());
        return *this;
    }
    std::string str() const { return json_text(root_.get()); }
    Reply reply() const { return answer(str()); }

private:
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root_;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_JSON_REPLY_H
