/*
 * Turns the text of a URDF into one HardwareInfo for each <ros2_control> element directly below
 * the root. Reader first builds a tree of Element nodes by recursive descent; the small functions
 * after it then copy names, parameters and interfaces out of that tree. The tree owns its nodes
 * and the lookups hand out plain pointers into it, so it has to stay alive while the result is
 * built. Malformed XML, a missing name or a missing block ends in a std::runtime_error, with no
 * partial result.
 */
#include "hardware_interface/component_parser.hpp"

#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>

namespace hardware_interface
{
namespace
{

struct Element
{
  std::string name;
  std::map<std::string, std::string> attributes;
  // All text directly inside the element, joined across its children: <a>x<b/>y</a> gives "xy".
  std::string text;
  std::vector<std::unique_ptr<Element>> children;

  // Looks at direct children only and keeps document order. The pointers are valid as long as this
  // element lives.
  std::vector<const Element *> all(const std::string & child) const
  {
    std::vector<const Element *> out;
    for (const auto & c : children) {
      if (c->name == child) {
        out.push_back(c.get());
      }
    }
    return out;
  }
  // A missing attribute and an empty one look the same to the caller.
  std::string attribute(const std::string & key) const
  {
    const auto it = attributes.find(key);
    return it == attributes.end() ? "" : it->second;
  }
};

// A small XML reader: elements, attributes, text, comments and declarations; no entities
// beyond the five predefined ones.
class Reader
{
public:
  explicit Reader(const std::string & text) : s_(text) {}

  // To be called once per Reader, since the position is not set back. Comments and declarations
  // may stand before and after the root, but nothing else may.
  std::unique_ptr<Element> document()
  {
    skip_misc();
    auto root = element();
    skip_misc();
    if (at_ < s_.size()) {
      fail("text after the root element");
    }
    return root;
  }

private:
  [[noreturn]] void fail(const std::string & what)
  {
    throw std::runtime_error("invalid URDF: " + what + " at offset " + std::to_string(at_));
  }
  bool starts(const char * p) const
  {
    // compare() cuts the range at the end of the text, so a short remainder is merely unequal. It
    // throws if at_ is beyond the end, so at_ must never pass s_.size().
    return s_.compare(at_, std::char_traits<char>::length(p), p) == 0;
  }
  void skip_space()
  {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) {
      ++at_;
    }
  }
  void skip_to(const char * end)
  {
    const auto found = s_.find(end, at_);
    if (found == std::string::npos) {
      fail(std::string("no ") + end);
    }
    at_ = found + std::char_traits<char>::length(end);
  }
  void skip_misc()
  {
    // The order of the tests matters: "<!--" also begins with "<!", and taking that branch first
    // would end a comment at its first '>'.
    for (;;) {
      skip_space();
      if (starts("<?")) {
        skip_to("?>");
      } else if (starts("<!--")) {
        skip_to("-->");
      } else if (starts("<!")) {
        skip_to(">");
      } else {
        return;
      }
    }
  }
  std::string name()
  {
    const std::size_t from = at_;
    while (at_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_' || s_[at_] == '-' ||
            s_[at_] == ':' || s_[at_] == '.')) {
      ++at_;
    }
    // An empty name is an error, so callers always move forward or throw; at the end of the text
    // this is what stops the attribute loop.
    if (at_ == from) {
      fail("a name expected");
    }
    return s_.substr(from, at_ - from);
  }
  static std::string unescape(const std::string & raw)
  {
    static const std::pair<const char *, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass, in which replaced text is not read again: "&amp;lt;" becomes "&lt;" and not "<".
    // An unknown entity is copied as it stands.
    for (std::size_t i = 0; i < raw.size();) {
      bool replaced = false;
      for (const auto & [entity, c] : entities) {
        const std::size_t n = std::char_traits<char>::length(entity);
        if (raw.compare(i, n, entity) == 0) {
          out += c;
          i += n;
          replaced = true;
          break;
        }
      }
      if (!replaced) {
        out += raw[i++];
      }
    }
    return out;
  }
  // Expects at_ on the '<' and leaves it just behind the element's end. Children are read by
  // recursion, so the call depth follows the nesting of the document.
  std::unique_ptr<Element> element()
  {
    if (!starts("<")) {
      fail("an element expected");
    }
    ++at_;
    auto e = std::make_unique<Element>();
    e->name = name();
    for (;;) {
      skip_space();
      if (starts("/>")) {
        at_ += 2;
        return e;
      }
      if (starts(">")) {
        ++at_;
        break;
      }
      const std::string key = name();
      skip_space();
      if (!starts("=")) {
        fail("= expected");
      }
      ++at_;
      skip_space();
      // At the end of the text the '\0' fails the quote test below, so no character is read out of
      // range.
      const char quote = at_ < s_.size() ? s_[at_] : '\0';
      if (quote != '"' && quote != '\'') {
        fail("a quoted value expected");
      }
      // The value ends at the same kind of quote that opened it, so the other kind may appear
      // inside.
      const auto end = s_.find(quote, at_ + 1);
      if (end == std::string::npos) {
        fail("an unterminated value");
      }
      // If an attribute is repeated, the last value wins.
      e->attributes[key] = unescape(s_.substr(at_ + 1, end - at_ - 1));
      at_ = end + 1;
    }
    for (;;) {
      const auto next = s_.find('<', at_);
      if (next == std::string::npos) {
        fail("</" + e->name + "> expected");
      }
      // Each piece is unescaped after the split at '<', so an escaped "&lt;" in the text cannot
      // start a tag.
      e->text += unescape(s_.substr(at_, next - at_));
      at_ = next;
      if (starts("<!--")) {
        skip_to("-->");
      } else if (starts("</")) {
        at_ += 2;
        if (name() != e->name) {
          fail("</" + e->name + "> expected");
        }
        skip_space();
        if (!starts(">")) {
          fail("> expected");
        }
        ++at_;
        return e;
      } else {
        e->children.push_back(element());
      }
    }
  }

  // A reference, not a copy: the text must outlive the Reader.
  const std::string & s_;
  std::size_t at_ = 0;
};

std::string trimmed(const std::string & text)
{
  const auto first = text.find_first_not_of(" \t\r\n");
  // Blank text has to return here, as substr() throws for a start of npos. For "  a b\n" first is
  // 2 and the last kept index 4, so 3 characters remain: "a b".
  if (first == std::string::npos) {
    return "";
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string named(const Element & e)
{
  const std::string name = e.attribute("name");
  if (name.empty()) {
    throw std::runtime_error("invalid URDF: <" + e.name + "> without a name");
  }
  return name;
}

// The value is the trimmed text of <param>, not an attribute. A param without a name throws, and a
// repeated name keeps its last value.
std::unordered_map<std::string, std::string> params(const Element & e)
{
  std::unordered_map<std::string, std::string> out;
  for (const Element * p : e.all("param")) {
    out[named(*p)] = trimmed(p->text);
  }
  return out;
}

InterfaceInfo interface(const Element & e)
{
  // The limits and the initial value stay empty strings unless a param below sets them; the type
  // and size always keep these defaults.
  InterfaceInfo i{named(e), "", "", "", "double", 1};
  const auto p = params(e);
  // Each param name is paired with the field it fills. The values remain text and are not checked
  // to be numbers.
  for (const auto & [key, field] :
       {std::pair{"min", &i.min}, {"max", &i.max}, {"initial_value", &i.initial_value}}) {
    const auto it = p.find(key);
    if (it != p.end()) {
      *field = it->second;
    }
  }
  return i;
}

ComponentInfo component(const Element & e)
{
  ComponentInfo c;
  c.name = named(e);
  // The tag itself, so "joint", "sensor" or "gpio" for the callers below.
  c.type = e.name;
  for (const Element * i : e.all("command_interface")) {
    c.command_interfaces.push_back(interface(*i));
  }
  for (const Element * i : e.all("state_interface")) {
    c.state_interfaces.push_back(interface(*i));
  }
  c.parameters = params(e);
  return c;
}

}  // namespace

std::vector<HardwareInfo> parse_control_resources_from_urdf(const std::string & urdf)
{
  if (urdf.empty()) {
    throw std::runtime_error("empty URDF passed to robot");
  }
  // The Reader is gone after this statement, but the tree holds its own copies of the strings.
  const auto root = Reader(urdf).document();
  std::vector<HardwareInfo> out;
  for (const Element * block : root->all("ros2_control")) {
    HardwareInfo h;
    h.name = named(*block);
    h.type = block->attribute("type");
    const auto hardware = block->all("hardware");
    // The count of <hardware> is tested first, so that hardware[0] exists for the second test and
    // for the lines below.
    if (hardware.size() != 1 || hardware[0]->all("plugin").size() != 1) {
      throw std::runtime_error(
        "invalid URDF: <ros2_control> " + h.name + " needs one <hardware> with one <plugin>");
    }
    h.hardware_class_type = trimmed(hardware[0]->all("plugin")[0]->text);
    h.hardware_parameters = params(*hardware[0]);
    // The pointers lead into h, so the lists must be filled before h is moved into the result.
    for (const auto & [tag, list] :
         {std::pair{"joint", &h.joints}, {"sensor", &h.sensors}, {"gpio", &h.gpios}}) {
      for (const Element * e : block->all(tag)) {
        list->push_back(component(*e));
      }
    }
    out.push_back(std::move(h));
  }
  // Callers therefore never get an empty list: a URDF without such a block throws.
  if (out.empty()) {
    throw std::runtime_error("no ros2_control tag");
  }
  return out;
}

}  // namespace hardware_interface
