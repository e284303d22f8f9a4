// A request as the controller receives it: cJSON's formatted print of
// {"command": word, members...}, members given already printed.
#ifndef NQ_COMMANDS_TESTS_WIRE_TEXT_H
#define NQ_COMMANDS_TESTS_WIRE_TEXT_H

#include <string>

namespace nq::test {

inline std::string wire(const std::string& word, const std::string& members = "") {
    return "{\n\t\"command\":\t\"" + word + "\"" + members + "\n}";
}

// One member line of a formatted request.
inline std::string next_member(const std::string& key, const std::string& value) {
    return ",\n\t\"" + key + "\":\t" + value;
}

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_WIRE_TEXT_H
