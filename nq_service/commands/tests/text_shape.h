// Matching a text against a shape: '9' stands for any digit, every other
// character for itself.
#ifndef NQ_COMMANDS_TESTS_TEXT_SHAPE_H
#define NQ_COMMANDS_TESTS_TEXT_SHAPE_H

#include <cctype>
#include <string>

namespace nq::test {

inline bool has_shape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_TEXT_SHAPE_H
