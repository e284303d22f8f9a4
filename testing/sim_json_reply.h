// Small helpers of the simulated peripheral families: reading a request's
// numbers and texts, answering with a JSON object built member by member.
#ifndef NQ_TESTING_SIM_JSON_REPLY_H
#define NQ_TESTING_SIM_JSON_REPLY_H

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "sim_controller.h"

namespace nq::sim {

// A number member as an int; fallback when absent or not a number.
inline int int_member(const Request& r, const char* key, int fallback = 0) {
    const cJSON* v = r.member(key);
    return cJSON_IsNumber(v) ? v->valueint : fallback;
}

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
