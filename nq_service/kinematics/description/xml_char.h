// Whether text can stand in an XML document as it is: UTF-8 of XML characters.
#ifndef NQ_KINEMATICS_DESCRIPTION_XML_CHAR_H
#define NQ_KINEMATICS_DESCRIPTION_XML_CHAR_H

#include <string_view>

namespace nq::description {

// True when text is well-formed UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF) of XML 1.0 characters: tab, line feed, carriage return, U+0020 to
// U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF.
bool xml_characters(std::string_view text);

}  // namespace nq::description

#endif  // NQ_KINEMATICS_DESCRIPTION_XML_CHAR_H
