// What a caller asks of Algo_Robot_Description: the names, the prefix, the
// ros2_control block, and every refusal leaving an empty text.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <urdf_parser/urdf_parser.h>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "nq_description.h"
#include "nq_kinematics.h"
#include "nq_status.h"

namespace {

// The string is cut by the length the call reports, not by its NUL, so a wrong length shows up in
// whatever the tests compare or parse. The check is an EXPECT because gtest's ASSERT macros need a
// function that returns void.
std::string text_of(int type, int sensor, const char* prefix, const char* params) {
    int length = -1;
    // 128 KiB, terminator included. A request whose text needs more is answered with a status
    // other than 0 and fails the check below, so a test with a longer prefix or more parameters
    // may need a larger buffer here.
    std::vector<char> text(1 << 17);
    EXPECT_EQ(Algo_Robot_Description(type, sensor, prefix, params, text.data(), static_cast<int>(text.size()), &length),
              0);
    return std::string(text.data(), static_cast<size_t>(length));
}

// Each row pairs a robot and sensor type with the exact name expected, or with null where the pair
// must have no name. The refused rows cover a type without tables, a sensor the model does not
// take, and numbers outside the known ones on either side.
TEST(DescriptionName, NamesThePairsTheTablesLoadAndNoOther) {
    struct Row {
        int type, sensor;
        const char* name;
    };
    const Row rows[] = {
        {ROBOT_TYPE_NQ41, SENSOR_TYPE_T, "nq41_t"},
        {ROBOT_TYPE_NQ51, SENSOR_TYPE_4H, "nq51_4h"},
        {ROBOT_TYPE_28_SECOND, SENSOR_TYPE_PG, "28_second_pg"},
        {ROBOT_TYPE_ZEV41, SENSOR_TYPE_T, "zev41_t"},
        {ROBOT_TYPE_27, SENSOR_TYPE_T, "27_t"},
        {ROBOT_TYPE_57, SENSOR_TYPE_T, "57_t"},
        {ROBOT_TYPE_ZEV28, SENSOR_TYPE_PG, "zev28_pg"},
        {ROBOT_TYPE_GENERIC_7, SENSOR_TYPE_4H, "generic_7_4h"},
        {ROBOT_TYPE_NONE_2, SENSOR_TYPE_T, nullptr},
        {ROBOT_TYPE_27, SENSOR_TYPE_PG, nullptr},  // the 27 and the 57 take sensor 0 only
        {ROBOT_TYPE_57, SENSOR_TYPE_4H, nullptr},
        {ROBOT_TYPE_NQ41, 3, nullptr},
        {ROBOT_TYPE_GENERIC_7, -1, nullptr},  // the tables take any sensor here; a name only for the three
        {10, SENSOR_TYPE_T, nullptr},
        {-1, SENSOR_TYPE_T, nullptr},
    };
    for (const Row& r : rows) {
        const char* name = Algo_Robot_Description_Name(r.type, r.sensor);
        // A null name in the row means the pair must be refused, so the pointer itself is checked.
        // Otherwise the characters are compared, since two equal names need not share an address.
        if (!r.name)
            EXPECT_EQ(name, nullptr) << r.type << " " << r.sensor;
        else
            EXPECT_STREQ(name, r.name) << r.type << " " << r.sensor;
    }
}

// Every link, joint and material name of the prefixed file is the prefix before the plain one's.
TEST(DescriptionPrefix, GoesBeforeEveryLinkJointAndMaterialName) {
    // Holds both punctuation characters a prefix may use, with the slash inside because a prefix
    // starting with one is refused.
    const std::string prefix = "left/arm_";
    const auto plain = urdf::parseURDF(text_of(ROBOT_TYPE_57, SENSOR_TYPE_T, "", nullptr));
    const auto prefixed = urdf::parseURDF(text_of(ROBOT_TYPE_57, SENSOR_TYPE_T, prefix.c_str(), nullptr));
    ASSERT_TRUE(plain && prefixed);
    // Generic, because the link, joint and material maps hold different value types and only their
    // keys matter here.
    auto names = [](const auto& map) {
        std::set<std::string> out;
        for (const auto& [name, _] : map) out.insert(name);
        return out;
    };
    // The wanted names are derived from the plain description, so no list of names has to be kept
    // here: base_link becomes left/arm_base_link. Comparing whole sets catches a name that is
    // missing or extra as well as one left without its prefix.
    std::set<std::string> want_links, want_joints, want_materials;
    for (const auto& n : names(plain->links_)) want_links.insert(prefix + n);
    for (const auto& n : names(plain->joints_)) want_joints.insert(prefix + n);
    for (const auto& n : names(plain->materials_)) want_materials.insert(prefix + n);
    EXPECT_EQ(names(prefixed->links_), want_links);
    EXPECT_EQ(names(prefixed->joints_), want_joints);
    EXPECT_EQ(names(prefixed->materials_), want_materials);
    // The map keys do not show what a joint refers to, so both link references are checked as
    // well. rfind with position 0 looks at the start alone: it gives 0 when the name begins with
    // the prefix and npos otherwise.
    for (const auto& [name, joint] : prefixed->joints_) {
        EXPECT_EQ(joint->parent_link_name.rfind(prefix, 0), 0u) << name;
        EXPECT_EQ(joint->child_link_name.rfind(prefix, 0), 0u) << name;
    }
    EXPECT_EQ(prefixed->getRoot()->name, prefix + "base_link");
}

// Refused requests: the status, an empty text, and the full length only where the buffer was too small.
TEST(DescriptionRequest, RefusalsLeaveAnEmptyText) {
    // Length of the text for type 0, sensor 0, no prefix and no parameters, without its NUL. The
    // rows that expect a length back, and the one that just fits, must make this same request, or
    // their lengths would not match.
    int full = 0;
    {
        std::vector<char> big(1 << 17);
        ASSERT_EQ(Algo_Robot_Description(0, 0, "", nullptr, big.data(), static_cast<int>(big.size()), &full), 0);
    }
    struct Row {
        const char* what;
        int type, sensor;
        const char* prefix;
        const char* params;
        // The two markers must stay apart from the sizes tested as they are, such as -5 for a
        // negative size.
        int size;  // -100: the full length, -101: the full length and its NUL
        int status;
    };
    // Each row breaks one rule and keeps the rest of the request valid, so the status points to
    // that rule. The non-ASCII prefix is written as two literals because a hex escape takes in
    // every hex digit after it and would swallow the f of "ft_". Two of the byte sequences sit
    // right at a limit: ed a0 80 would be U+D800, the first surrogate, and f4 90 80 80 would be
    // U+110000, one past the last code point.
    const Row rows[] = {
        {"type without tables", ROBOT_TYPE_NONE_2, 0, "", nullptr, 4096, NQ_ERR_UNSUPPORTED},
        {"unknown type", 42, 0, "", nullptr, 4096, NQ_ERR_UNSUPPORTED},
        {"sensor the model lacks", ROBOT_TYPE_27, 1, "", nullptr, 4096, NQ_ERR_UNSUPPORTED},
        {"unknown sensor", 0, 3, "", nullptr, 4096, NQ_ERR_UNSUPPORTED},
        {"blank in prefix", 0, 0, "left arm", nullptr, 4096, NQ_ERR_LOCAL_CHECK},
        {"prefix starting with /", 0, 0, "/left", nullptr, 4096, NQ_ERR_LOCAL_CHECK},
        {"markup in prefix", 0, 0, "a\"b", nullptr, 4096, NQ_ERR_LOCAL_CHECK},
        {"non-ASCII prefix", 0, 0,
         "l\xc3\xa9"
         "ft_",
         nullptr, 4096, NQ_ERR_LOCAL_CHECK},
        {"line without =", 0, 0, "", "arm_ip", 4096, NQ_ERR_LOCAL_CHECK},
        {"empty name", 0, 0, "", "=1", 4096, NQ_ERR_LOCAL_CHECK},
        {"blank in name", 0, 0, "", "arm ip=1", 4096, NQ_ERR_LOCAL_CHECK},
        {"name given twice", 0, 0, "", "a=1\na=2", 4096, NQ_ERR_LOCAL_CHECK},
        {"control character in value", 0, 0, "", "a=1\r", 4096, NQ_ERR_LOCAL_CHECK},
        // Values an XML parser refuses: not UTF-8, or not an XML character.
        {"byte 0xff in value", 0, 0, "", "a=caf\xff", 4096, NQ_ERR_LOCAL_CHECK},
        {"lone continuation byte", 0, 0, "", "a=\x80", 4096, NQ_ERR_LOCAL_CHECK},
        {"Latin-1 e acute", 0, 0, "", "a=caf\xe9", 4096, NQ_ERR_LOCAL_CHECK},
        {"sequence cut short", 0, 0, "", "a=caf\xc3", 4096, NQ_ERR_LOCAL_CHECK},
        {"overlong /", 0, 0, "", "a=\xc0\xaf", 4096, NQ_ERR_LOCAL_CHECK},
        {"surrogate", 0, 0, "", "a=\xed\xa0\x80", 4096, NQ_ERR_LOCAL_CHECK},
        {"U+FFFE", 0, 0, "", "a=\xef\xbf\xbe", 4096, NQ_ERR_LOCAL_CHECK},
        {"beyond U+10FFFF", 0, 0, "", "a=\xf4\x90\x80\x80", 4096, NQ_ERR_LOCAL_CHECK},
        {"one byte", 0, 0, "", nullptr, 1, NQ_ERR_REPLY_LENGTH},
        {"no room for the NUL", 0, 0, "", nullptr, -100, NQ_ERR_REPLY_LENGTH},
        {"no room at all", 0, 0, "", nullptr, 0, NQ_ERR_REPLY_LENGTH},
        {"negative size", 0, 0, "", nullptr, -5, NQ_ERR_REPLY_LENGTH},
        {"exactly enough", 0, 0, "", nullptr, -101, NQ_OK},
    };
    for (const Row& r : rows) {
        // With a full length of 5000, -100 becomes 5000, one byte short because of the NUL, and
        // -101 becomes 5001, which just fits.
        const int size = r.size == -100 ? full : r.size == -101 ? full + 1 : r.size;
        // Sized from the full text and not from the size passed on, so the row that fits has room
        // and the checks below can read 16 bytes even when the call is told 0. The x filling makes
        // every byte the call writes visible.
        std::vector<char> buf(static_cast<size_t>(full) + 16, 'x');
        // No text can have this length, so finding -7 afterwards proves the call did not write it.
        int length = -7;
        EXPECT_EQ(Algo_Robot_Description(r.type, r.sensor, r.prefix, r.params, buf.data(), size, &length), r.status)
            << r.what;
        if (r.status == NQ_OK) {
            EXPECT_EQ(std::strlen(buf.data()), static_cast<size_t>(full)) << r.what;
            continue;
        }
        // The empty text is a single NUL, and it needs a size of at least 1. With a size of zero
        // or less the buffer must not be touched at all.
        EXPECT_EQ(buf[0], size > 0 ? '\0' : 'x') << r.what;
        // The bytes after the first must still be x: a refusal may not leave part of a text behind
        // the NUL.
        EXPECT_EQ(std::string(buf.data() + 1, 15), std::string(15, 'x')) << r.what;
        // A buffer that is too small is the one refusal here that reports a length, so a caller
        // can allocate that much plus one and ask again.
        EXPECT_EQ(length, r.status == NQ_ERR_REPLY_LENGTH ? full : -7) << r.what;
    }
    // Null outputs are an argument error. With a null text the length stays as it was, and with a
    // null length the text is still emptied.
    char buf[8] = "xxxxxxx";
    int length = -7;
    EXPECT_EQ(Algo_Robot_Description(0, 0, "", nullptr, nullptr, 4096, &length), NQ_ERR_ARGUMENT);
    EXPECT_EQ(length, -7);
    EXPECT_EQ(Algo_Robot_Description(0, 0, "", nullptr, buf, sizeof buf, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(buf[0], '\0') << "a null length leaves the text as it was";
}

// The prefix is checked by blocks and bytes: every byte next to the allowed ranges
// is refused wherever it stands, and every allowed one is taken.
TEST(DescriptionRequest, PrefixBytesAreCheckedWhereverTheyStand) {
    // Ends up with 64 characters: the two here, 52 letters added in pairs such as "aA", and ten
    // digits.
    std::string allowed = "_/";
    for (char c = 'a'; c <= 'z'; ++c) allowed += {c, static_cast<char>(c - 'a' + 'A')};
    for (char c = '0'; c <= '9'; ++c) allowed += c;
    // One character, then whole runs of 64 until 200 is reached: 1, 65, 129, 193, 257. The prefix
    // is therefore 257 bytes long and its last byte stands alone after four blocks of 64.
    std::string prefix = "x";
    while (prefix.size() < 200) prefix += allowed;
    char buf[8];
    int length = 0;
    // The 8-byte buffer cannot hold the text, so the too-small status means the prefix itself
    // passed the check. A refused prefix gives the other status, which is how the loop below tells
    // the two apart.
    EXPECT_EQ(Algo_Robot_Description(0, 0, prefix.c_str(), nullptr, buf, sizeof buf, &length), NQ_ERR_REPLY_LENGTH);
    // '@' and '[' enclose the capitals, '`' and '{' the small letters, and '.' and ':' the run
    // from '/' to '9'. The bytes c1, df and fa are 'A', '_' and 'z' with the top bit set, so a
    // check that drops that bit would let them through.
    for (const char bad : {'@', '[', '`', '{', '.', ':', '-', ' ', '\x80', '\xc1', '\xdf', '\xfa', '\xff'}) {
        // Positions 63 and 64 lie on either side of a 64-byte boundary, and the last one, 256,
        // falls in the remainder after the whole blocks.
        for (const size_t at : {size_t{1}, size_t{63}, size_t{64}, size_t{100}, prefix.size() - 1}) {
            std::string p = prefix;
            p[at] = bad;
            EXPECT_EQ(Algo_Robot_Description(0, 0, p.c_str(), nullptr, buf, sizeof buf, &length), NQ_ERR_LOCAL_CHECK)
                << "byte " << int(static_cast<unsigned char>(bad)) << " at " << at;
        }
    }
}

// A prefix that makes the text longer than an int can count is refused before the
// text is built: -1, the length untouched, an empty text.
TEST(DescriptionRequest, RefusesATextLongerThanAnIntCounts) {
    // 46 MiB is 48,234,496 bytes. Forty-five copies make 2,170,552,320, past the largest 32-bit
    // int, 2,147,483,647, while 44 copies would still fit. A description with fewer names needs a
    // longer prefix for this test to keep its meaning.
    const std::string prefix(46u << 20, 'a');  // 46 MiB before each of some 45 names
    char buf[8] = "xxxxxxx";
    int length = -7;
    EXPECT_EQ(Algo_Robot_Description(ROBOT_TYPE_NQ51, SENSOR_TYPE_T, prefix.c_str(), nullptr, buf, sizeof buf, &length),
              NQ_ERR_LOCAL_CHECK);
    EXPECT_EQ(length, -7);
    EXPECT_EQ(buf[0], '\0');
}

// Describing a model leaves the process-wide kinematics on the model it had.
TEST(DescriptionRequest, LeavesTheLoadedModelAlone) {
    // The model loaded here differs from the one described below in type and in joint count, six
    // against seven, so a description that replaced it would show in the type and joint checks.
    ASSERT_EQ(Algo_Init_Sys_Data(ROBOT_TYPE_ZEV28, SENSOR_TYPE_4H), 0);
    // The six joints of the loaded model; the last two entries are zero.
    const float joints[8] = {10, -20, 30, -40, 50, -60};
    const Pose before = Algo_Forward_Kinematics(joints);
    text_of(ROBOT_TYPE_NQ51, SENSOR_TYPE_T, "", nullptr);
    EXPECT_EQ(libalgo_get_robot_type(), ROBOT_TYPE_ZEV28);
    EXPECT_EQ(libalgo_get_rbt_dof(), 6);
    const Pose after = Algo_Forward_Kinematics(joints);
    // Exact equality is intended: the same model and the same angles must give the same numbers,
    // so any difference means the state has changed.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(after.position[k], before.position[k]);
}

// First direct child with this tag and, when attr is given, with that attribute equal to value. A
// null element gives null, so lookups can be nested without a check at each step. Whoever passes
// attr must pass value too, because the two are compared as strings.
const TiXmlElement* child(const TiXmlElement* e, const char* name, const char* attr = nullptr,
                          const char* value = nullptr) {
    for (const TiXmlElement* c = e ? e->FirstChildElement(name) : nullptr; c; c = c->NextSiblingElement(name))
        if (!attr || (c->Attribute(attr) && std::string(c->Attribute(attr)) == value)) return c;
    return nullptr;
}

// A text read back by urdfdom and by an XML parser; block: its <ros2_control>, if any.
struct ReadBack {
    // The text is parsed twice because the urdfdom model does not carry the ros2_control element.
    // block points into doc, so it is valid only while this object lives, and a copy would still
    // point into the first object's document.
    urdf::ModelInterfaceSharedPtr model;
    TiXmlDocument doc;
    const TiXmlElement* block = nullptr;
    explicit ReadBack(const std::string& text) : model(urdf::parseURDF(text)) {
        doc.Parse(text.c_str());
        // block stays null on an XML error as well as when the element is absent. The tests
        // therefore assert on it before use and print the parser's error text.
        if (!doc.Error()) block = child(doc.RootElement(), "ros2_control");
    }
};

// Each command and state interface of a block element, in order: "command NAME" or
// "state NAME", then "MIN..MAX" when it has a range.
std::vector<std::string> interfaces_of(const TiXmlElement* e) {
    std::vector<std::string> out;
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const std::string tag = c->Value();
        if (tag != "command_interface" && tag != "state_interface") continue;
        std::string entry = (tag == "command_interface" ? "command " : "state ") + std::string(c->Attribute("name"));
        const TiXmlElement* min = child(c, "param", "name", "min");
        const TiXmlElement* max = child(c, "param", "name", "max");
        // An absent bound leaves its side empty: a maximum of 10 alone reads "..10", which cannot
        // pass for "0..10".
        if (min || max) entry += std::string(" ") + (min ? min->GetText() : "") + ".." + (max ? max->GetText() : "");
        out.push_back(entry);
    }
    return out;
}

// The block holds the parameters as given (read back through an XML parser) and one
// joint per joint of the description, with its limits and the three interfaces.
TEST(DescriptionRos2Control, HoldsTheParametersAndEveryJoint) {
    // Holds the five characters XML escapes, blanks, and UTF-8 sequences of two and four bytes, so
    // the comparison below fails if escaping loses or doubles anything. The blank after the
    // accented letter also ends its hex escape.
    const std::string value = "a<b & \"c\" 'd'> caf\xc3\xa9 \xf0\x9d\x84\x9e";  // UTF-8 e acute, U+1D11E
    const std::string params = "arm_ip=10.0.0.2\nudp_cycle=5\nnote=" + value + "\n";
    const ReadBack read(text_of(ROBOT_TYPE_NQ51, SENSOR_TYPE_PG, "r_", params.c_str()));
    ASSERT_TRUE(read.model && read.block) << read.doc.ErrorDesc();
    const auto& model = read.model;
    const TiXmlElement* block = read.block;
    EXPECT_STREQ(block->Attribute("name"), "r_nq_system");
    EXPECT_STREQ(block->Attribute("type"), "system");
    const TiXmlElement* hardware = child(block, "hardware");
    ASSERT_TRUE(hardware && child(hardware, "plugin"));
    EXPECT_STREQ(child(hardware, "plugin")->GetText(), "nq_hardware/NqSystem");
    // A list of pairs and not a map, so the order of the parameters and a repeated one count too.
    // The newline at the end of the request must not add a fourth entry.
    std::vector<std::pair<std::string, std::string>> got;
    for (const TiXmlElement* p = child(hardware, "param"); p; p = p->NextSiblingElement("param"))
        got.emplace_back(p->Attribute("name"), p->GetText() ? p->GetText() : "");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"arm_ip", "10.0.0.2"}, {"udp_cycle", "5"}, {"note", value}};
    EXPECT_EQ(got, want);

    int joints = 0;
    for (const TiXmlElement* j = child(block, "joint"); j; j = j->NextSiblingElement("joint")) {
        ++joints;
        // Looking the joint up by its name in the urdfdom model ties the block to the description:
        // a name that is missing there, or that belongs to a fixed joint, ends the test.
        const auto joint = model->getJoint(j->Attribute("name"));
        ASSERT_TRUE(joint && joint->type == urdf::Joint::REVOLUTE) << j->Attribute("name");
        const TiXmlElement* command = child(j, "command_interface", "name", "position");
        ASSERT_TRUE(command);
        ASSERT_TRUE(child(command, "param", "name", "min") && child(command, "param", "name", "max"));
        // Both numbers are read from decimal text, one from the block and one from the joint's own
        // limits. Exact equality holds as long as both places are written with the same digits or
        // enough of them.
        EXPECT_EQ(std::stod(child(command, "param", "name", "min")->GetText()), joint->limits->lower);
        EXPECT_EQ(std::stod(child(command, "param", "name", "max")->GetText()), joint->limits->upper);
        EXPECT_TRUE(child(j, "state_interface", "name", "position"));
        const TiXmlElement* velocity = child(j, "state_interface", "name", "velocity");
        ASSERT_TRUE(velocity && child(velocity, "param", "name", "max"));
        EXPECT_EQ(std::stod(child(velocity, "param", "name", "max")->GetText()), joint->limits->velocity);
        std::vector<std::string> names;
        // Cuts each entry at its second blank to drop the range, whose numbers differ from joint
        // to joint. "command position -3..3" has blanks at 7 and 16 and keeps its first 16
        // characters; without a range the second search gives npos and the entry stays whole.
        for (const std::string& i : interfaces_of(j)) names.push_back(i.substr(0, i.find(' ', i.find(' ') + 1)));
        const std::vector<std::string> want_names = {"command position", "state position",    "state velocity",
                                                     "state current",    "state temperature", "state voltage",
                                                     "state enabled",    "state error_code"};
        EXPECT_EQ(names, want_names) << j->Attribute("name");
    }
    // Counting from the model's side as well catches a revolute joint the block leaves out, which
    // the loop over the block cannot see. Joints of other types are not counted.
    int revolute = 0;
    for (const auto& [name, joint] : model->joints_) revolute += joint->type == urdf::Joint::REVOLUTE;
    EXPECT_EQ(joints, 7);
    EXPECT_EQ(revolute, 7);
    // No parameters, no block.
    EXPECT_EQ(text_of(ROBOT_TYPE_NQ51, SENSOR_TYPE_PG, "r_", "").find("ros2_control"), std::string::npos);
}

// After the joints, the sensor and the three GPIO blocks the hardware interface serves,
// each with its interfaces in this order and ranges where a command has one.
TEST(DescriptionRos2Control, HoldsTheSensorAndTheGpiosInOrder) {
    struct Entry {
        std::string tag, name;
        std::vector<std::string> interfaces;
        std::vector<std::pair<std::string, std::string>> params;
    };
    // Compared entry by entry, so a reordered, renamed or added interface fails here. An output is
    // listed as a command and again as a state, and a command without a range, such as those of
    // r_arm_request, must have neither bound in the text.
    const std::vector<Entry> want = {
        {"sensor",
         "r_ft_sensor",
         {"state force.x", "state force.y", "state force.z", "state torque.x", "state torque.y", "state torque.z"},
         {{"frame_id", "r_tool0"}}},
        {"gpio",
         "r_controller_io",
         {"command digital_output_1 0..1",
          "command digital_output_2 0..1",
          "command digital_output_3 0..1",
          "command digital_output_4 0..1",
          "command analog_output_1 0..10",
          "command analog_output_2 0..10",
          "command analog_output_3 0..10",
          "state digital_input_1",
          "state digital_input_2",
          "state digital_input_3",
          "state digital_input_4",
          "state analog_input_1",
          "state analog_input_2",
          "state analog_input_3",
          "state analog_input_4",
          "state digital_output_1",
          "state digital_output_2",
          "state digital_output_3",
          "state digital_output_4",
          "state analog_output_1",
          "state analog_output_2",
          "state analog_output_3",
          "state age",
          "state status"},
         {}},
        {"gpio",
         "r_tool_io",
         {"command digital_output_1 0..1", "command digital_output_2 0..1", "state io_1", "state io_2", "state mode_1",
          "state mode_2", "state age", "state status"},
         {}},
        {"gpio",
         "r_arm_status",
         {"command clear_errors 0..1", "state status", "state error_count", "state error_1", "state error_2",
          "state error_3", "state error_4", "state stopped"},
         {}},
        {"gpio",
         "r_arm_request",
         {"command id", "command kind", "command value_1", "command value_2", "command value_3", "command value_4",
          "state answered", "state result", "state tool_frame_1", "state tool_frame_2"},
         {}},
    };
    // Another model than in the test above, and a single parameter line without a newline at its
    // end, which must be accepted too.
    const ReadBack read(text_of(ROBOT_TYPE_57, SENSOR_TYPE_T, "r_", "arm_ip=10.0.0.2"));
    ASSERT_TRUE(read.model && read.block) << read.doc.ErrorDesc();
    const TiXmlElement* block = read.block;
    std::vector<std::string> order;
    std::vector<Entry> got;
    for (const TiXmlElement* e = block->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Recorded before the filter, so an element with an unexpected tag still shows up in the
        // order check, though it is not collected in got.
        order.push_back(e->Value());
        if (order.back() != "sensor" && order.back() != "gpio") continue;
        Entry entry{e->Value(), e->Attribute("name"), interfaces_of(e), {}};
        for (const TiXmlElement* p = child(e, "param"); p; p = p->NextSiblingElement("param"))
            entry.params.emplace_back(p->Attribute("name"), p->GetText() ? p->GetText() : "");
        got.push_back(entry);
    }
    // Thirteen children in all: the hardware, seven joints, the sensor and four gpio elements.
    std::vector<std::string> want_order = {"hardware"};
    want_order.insert(want_order.end(), 7, "joint");
    want_order.insert(want_order.end(), {"sensor", "gpio", "gpio", "gpio", "gpio"});
    EXPECT_EQ(order, want_order);
    // Stops on a different count, since the loop indexes both lists by the same number.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].tag + " " + got[i].name, want[i].tag + " " + want[i].name);
        EXPECT_EQ(got[i].interfaces, want[i].interfaces) << want[i].name;
        EXPECT_EQ(got[i].params, want[i].params) << want[i].name;
    }
    // The sensor's frame is a link of the description.
    EXPECT_TRUE(read.model->getLink("r_tool0"));
}

}  // namespace
