// Small JSON helpers for the simulated controller's stores.
#ifndef NQ_TESTING_SIM_JSON_H
#define NQ_TESTING_SIM_JSON_H

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "sim_controller.h"

namespace nq::sim {

using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// An object whose first member is "command": word.
inline Json reply_object(const char* word) {
    Json o(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(o.get(), "command", word);
    return o;
}

// The object as a reply line.
inline Reply answer_json(const Json& o) {
    char* text = cJSON_PrintUnformatted(o.get());
    Reply r = answer(text ? text : "");
    cJSON_free(text);
    return r;
}

// {"command": word, key: flag}
inline Reply answer_flag(const char* word, const char* key, bool flag) {
    Json o = reply_object(word);
    cJSON_AddBoolToObject(o.get(), key, flag);
    return answer_json(o);
}

inline int int_of(const Request& r, const char* key, int fallback = 0) {
    const cJSON* v = r.member(key);
    return cJSON_IsNumber(v) ? v->valueint : fallback;
}

inline std::string text_of(const Request& r, const char* key) {
    const cJSON* v = r.member(key);
    return cJSON_IsString(v) ? v->valuestring : std::string();
}

}  // namespace nq::sim

#endif
