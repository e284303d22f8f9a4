// Safety zones: which members each zone form sends, every form read back
// through the current fence, the named list and the wall, the switches, the
// list capacity and the tool envelope's limits.
#include <cjson/cJSON.h>

#include <cstring>
#include <string>

#include "command_fixture.h"
#include "nq_safety_zones.h"
#include "sim_safety_zones.h"
#include "wire_text.h"

using namespace nq::test;

namespace {

// Builds zones of the three forms, sends them through the fence, wall and tool envelope commands,
// and checks them from both ends: the request text that reached the controller and the struct the
// matching query reads back. The simulated controller keeps what it is sent, so the order of calls
// within a test matters. Structs hold lengths as fractions that go out multiplied by 1000 and cut
// to whole numbers, 0.5 as 500, and form decides which members are sent. Arguments that do not fit
// are refused before anything is sent.
ElectronicFenceConfig box(const char* name) {
    ElectronicFenceConfig z{};
    z.form = 1;
    std::strcpy(z.form_name, name);
    z.x_min_limit = -0.5f, z.x_max_limit = 0.5f, z.y_min_limit = -0.25f, z.y_max_limit = 0.75f;
    z.z_min_limit = 0.0f, z.z_max_limit = 1.2f;
    return z;
}
// Form 2 is given by three points. The nine values all differ, so a coordinate stored in the wrong
// member shows when the zone is read back.
ElectronicFenceConfig points(const char* name) {
    ElectronicFenceConfig z{};
    z.form = 2;
    std::strcpy(z.form_name, name);
    z.x1 = 0.1f, z.y1 = 0.2f, z.z1 = 0.3f, z.x2 = -0.4f, z.y2 = 0.5f, z.z2 = 0.6f, z.x3 = 0.7f, z.y3 = -0.8f,
    z.z3 = 0.9f;
    return z;
}
// Form 3 is given by a radius and the x, y, z of its centre; the members of the other forms stay
// zero.
ElectronicFenceConfig sphere(const char* name) {
    ElectronicFenceConfig z{};
    z.form = 3;
    std::strcpy(z.form_name, name);
    z.radius = 0.25f, z.x = 0.5f, z.y = -0.5f, z.z = 0.75f;
    return z;
}

// Compares what a form carries (values read back are millimetres / 1000).
void expect_same_zone(const ElectronicFenceConfig& got, const ElectronicFenceConfig& sent, bool named = true) {
    EXPECT_EQ(got.form, sent.form);
    if (named) {
        EXPECT_STREQ(got.form_name, sent.form_name);
    }
    // Reads the values from x_min_limit on as one run of floats: 6 limits, 9 point coordinates,
    // and radius with x, y, z make 19. This relies on these members being adjacent in the struct;
    // a member added among them changes the count. Members of the other forms are compared too, so
    // a query must return them as zero.
    const float* g = &got.x_min_limit;
    const float* s = &sent.x_min_limit;
    for (int i = 0; i < 19; ++i) EXPECT_NEAR(g[i], s[i], 1e-6) << "form " << sent.form << " value " << i;
}

// Every test begins without named fences: the first one added becomes entry 0 of the list.
class Zones : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        nq::sim::install_safety_zones(sim_);
    }
};

TEST_F(Zones, EachFormSendsItsOwnMembersOnly) {
    ElectronicFenceConfig ball = sphere("ball");
    ball.x_min_limit = 1, ball.x1 = 2;  // set, but not the sphere's
    ASSERT_EQ(Add_Electronic_Fence_Config(sock_, ball), NQ_OK);
    EXPECT_EQ(request_text("add_electronic_fence_config"),
              wire("add_electronic_fence_config", next_member("form", "3") + next_member("form_name", "\"ball\"") +
                                                      next_member("radius", "250") + next_member("x", "500") +
                                                      next_member("y", "-500") + next_member("z", "750")));

    ElectronicFenceConfig wall = points("");
    ASSERT_EQ(Set_Virtual_Wall_Config(sock_, wall), NQ_OK);
    // For form 2 the wall request carries the form alone and leaves the points out, which is why
    // the wall round trip further down uses a box and a sphere only.
    EXPECT_EQ(request_text("set_virtual_wall_config"), wire("set_virtual_wall_config", next_member("form", "2")));

    ElectronicFenceConfig cut = box("");
    // 123.45 is cut to 123, and -0.9 is cut to a plain 0 without a minus sign.
    cut.x_min_limit = 0.12345f, cut.x_max_limit = -0.0009f;
    ASSERT_EQ(Set_Electronic_Fence_Config(sock_, cut), NQ_OK);
    EXPECT_EQ(request_text("set_electronic_fence_config"),
              wire("set_electronic_fence_config",
                   next_member("form", "1") + next_member("x_min_limit", "123") + next_member("x_max_limit", "0") +
                       next_member("y_min_limit", "-250") + next_member("y_max_limit", "750") +
                       next_member("z_min_limit", "0") + next_member("z_max_limit", "1200")));

    ASSERT_EQ(Set_Electronic_Fence_Enable(sock_, true, 1, 2), NQ_OK);
    EXPECT_EQ(request_text("set_electronic_fence_enable"),
              wire("set_electronic_fence_enable", next_member("set_enable", "true") + next_member("in_out_side", "1") +
                                                      next_member("effective_region", "2")));

    ElectronicFenceConfig unterminated = box("x");
    // Fills the name to its last byte, leaving no terminator. The call must notice this within the
    // array's size and refuse, so the request count below stays at the one sent for the sphere.
    std::memset(unterminated.form_name, 'n', sizeof unterminated.form_name);
    EXPECT_EQ(Add_Electronic_Fence_Config(sock_, unterminated), NQ_ERR_ARGUMENT);
    EXPECT_EQ(sim_.requests("add_electronic_fence_config").size(), 1u);
}

TEST_F(Zones, EveryFormRoundTrips) {
    for (const ElectronicFenceConfig& z : {box("cube"), points("plane"), sphere("ball")}) {
        ASSERT_EQ(Set_Electronic_Fence_Config(sock_, z), NQ_OK);
        ElectronicFenceConfig current{};
        ASSERT_EQ(Get_Electronic_Fence_Config(sock_, &current), NQ_OK) << z.form;
        // The current fence is compared without its name; the named list, filled in the same loop,
        // is compared with it.
        expect_same_zone(current, z, false);

        ASSERT_EQ(Add_Electronic_Fence_Config(sock_, z), NQ_OK);
        ElectronicFenceConfig named{};
        ASSERT_EQ(Given_Electronic_Fence_Config(sock_, z.form_name, &named), NQ_OK);
        expect_same_zone(named, z);
    }
    ElectronicFenceConfig list[NQ_FENCE_LIST_CAPACITY] = {};
    int count = 0;
    ASSERT_EQ(Get_Electronic_Fence_List_Info(sock_, list, &count), NQ_OK);
    // Each pass of the loop added one fence, and the list keeps them in the order they were added:
    // box, points, sphere.
    ASSERT_EQ(count, 3);
    expect_same_zone(list[0], box("cube"));
    expect_same_zone(list[1], points("plane"));
    expect_same_zone(list[2], sphere("ball"));
    ElectronicFenceNames names[NQ_FENCE_LIST_CAPACITY] = {};
    ASSERT_EQ(Get_Electronic_Fence_List_Names(sock_, names, &count), NQ_OK);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names[1].name, "plane");

    for (const ElectronicFenceConfig& z : {box(""), sphere("")}) {
        ASSERT_EQ(Set_Virtual_Wall_Config(sock_, z), NQ_OK);
        ElectronicFenceConfig wall{};
        ASSERT_EQ(Get_Virtual_Wall_Config(sock_, &wall), NQ_OK);
        expect_same_zone(wall, z, false);
    }
}

TEST_F(Zones, NamedFencesAreEditedByName) {
    ASSERT_EQ(Add_Electronic_Fence_Config(sock_, box("cube")), NQ_OK);
    // Status 1 is the controller's own no, here because the name exists. The null arguments at the
    // end of this test are turned down before sending, with a different status.
    EXPECT_EQ(Add_Electronic_Fence_Config(sock_, box("cube")), 1) << "the name is taken";
    // An update replaces the whole zone under its name, its form included: the box becomes a
    // sphere.
    ASSERT_EQ(Update_Electronic_Fence_Config(sock_, sphere("cube")), NQ_OK);
    ElectronicFenceConfig z{};
    ASSERT_EQ(Given_Electronic_Fence_Config(sock_, "cube", &z), NQ_OK);
    EXPECT_EQ(z.form, 3);
    ASSERT_EQ(Delete_Electronic_Fence_Config(sock_, "cube"), NQ_OK);
    // After the delete, reading, deleting and updating under this name are all refused; an update
    // does not create the fence anew.
    EXPECT_EQ(Given_Electronic_Fence_Config(sock_, "cube", &z), 1);
    EXPECT_EQ(Delete_Electronic_Fence_Config(sock_, "cube"), 1);
    EXPECT_EQ(Update_Electronic_Fence_Config(sock_, box("cube")), 1);
    EXPECT_EQ(Given_Electronic_Fence_Config(sock_, nullptr, &z), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Given_Electronic_Fence_Config(sock_, "cube", nullptr), NQ_ERR_ARGUMENT);
}

TEST_F(Zones, SwitchesReadBackWhatWasSet) {
    bool on = false;
    int side = 0, region = 0;
    ASSERT_EQ(Set_Electronic_Fence_Enable(sock_, true, 1, 2), NQ_OK);
    ASSERT_EQ(Get_Electronic_Fence_Enable(sock_, &on, &side, &region), NQ_OK);
    EXPECT_TRUE(on);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(region, 2);
    ASSERT_EQ(Set_Virtual_Wall_Enable(sock_, false, 0, 3), NQ_OK);
    ASSERT_EQ(Get_Virtual_Wall_Enable(sock_, &on, &side, &region), NQ_OK);
    // on was still true from the fence query, so false here shows that this call wrote it. In the
    // same way, the self collision query below has to turn it back to true.
    EXPECT_FALSE(on);
    EXPECT_EQ(region, 3);
    ASSERT_EQ(Set_Self_Collision_Enable(sock_, true), NQ_OK);
    ASSERT_EQ(Get_Self_Collision_Enable(sock_, &on), NQ_OK);
    EXPECT_TRUE(on);
    // One null among the three outputs is enough to refuse the whole call.
    EXPECT_EQ(Get_Virtual_Wall_Enable(sock_, &on, nullptr, &region), NQ_ERR_ARGUMENT);
}

// The caller's arrays hold ten entries: a longer list is cut there and said so.
TEST_F(Zones, ListsLongerThanTheCallersArrayAreCappedWithStatus10) {
    // Twelve fences, f0 to f11, against room for ten: f0 to f9 are delivered and the last two are
    // dropped.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(Add_Electronic_Fence_Config(sock_, box(std::string("f").append(std::to_string(i)).c_str())), 0);
    // One entry more than the call may fill, with every byte set to a mark. The mark still
    // standing in entry 10 shows that nothing was written past the capacity.
    ElectronicFenceNames names[NQ_FENCE_LIST_CAPACITY + 1];
    std::memset(names, 0x5a, sizeof names);
    int count = 0;
    EXPECT_EQ(Get_Electronic_Fence_List_Names(sock_, names, &count), NQ_ERR_REPLY_LENGTH);
    EXPECT_EQ(count, NQ_FENCE_LIST_CAPACITY);
    EXPECT_STREQ(names[9].name, "f9");
    EXPECT_EQ(static_cast<unsigned char>(names[10].name[0]), 0x5a);

    // The same check for the full zones, whose entries are larger and are filled by a different
    // query.
    ElectronicFenceConfig list[NQ_FENCE_LIST_CAPACITY + 1];
    std::memset(list, 0x5a, sizeof list);
    EXPECT_EQ(Get_Electronic_Fence_List_Info(sock_, list, &count), NQ_ERR_REPLY_LENGTH);
    EXPECT_EQ(count, NQ_FENCE_LIST_CAPACITY);
    EXPECT_STREQ(list[9].form_name, "f9");
    EXPECT_EQ(static_cast<unsigned char>(list[10].form_name[0]), 0x5a);
}

// Fills every slot of the list whatever count says, so a count out of range is refused for the
// count itself and not for an entry left empty.
ToolEnvelopeList envelopes(int count, const char* entry_name, float value) {
    ToolEnvelopeList l{};
    std::strcpy(l.tool_name, "gripper_ab1");
    l.count = count;
    for (int i = 0; i < NQ_ENVELOPE_CAPACITY; ++i) {
        std::strcpy(l.list[i].name, entry_name);
        l.list[i].radius = 0.05f;
        l.list[i].x = value, l.list[i].y = value, l.list[i].z = value;
    }
    return l;
}

TEST_F(Zones, ToolEnvelopesFitTheirRequestOrAreRefusedUnsent) {
    // A count of 0 is valid and sends an empty array rather than leaving the member out.
    ASSERT_EQ(Set_Tool_Envelope(sock_, envelopes(0, "s", 0)), NQ_OK);
    EXPECT_EQ(request_text("set_tool_envelope"),
              wire("set_tool_envelope", next_member("tool_name", "\"gripper_ab1\"") + next_member("list", "[]")));

    // Five entries with short names fit the request's 500 bytes...
    const ToolEnvelopeList fits = envelopes(5, "s1", 0.1f);
    ASSERT_EQ(Set_Tool_Envelope(sock_, fits), NQ_OK);
    // 497 is the 500 bytes less CR, LF and the terminating zero. The index 1 picks the second
    // request of this word, as the empty list was the first.
    EXPECT_LE(request_text("set_tool_envelope", 1).size(), 497u);
    ToolEnvelopeList back{};
    ASSERT_EQ(Get_Tool_Envelope(sock_, "gripper_ab1", &back), NQ_OK);
    EXPECT_STREQ(back.tool_name, "gripper_ab1");
    ASSERT_EQ(back.count, 5);
    EXPECT_STREQ(back.list[4].name, "s1");
    EXPECT_FLOAT_EQ(back.list[4].radius, 0.05f);
    EXPECT_FLOAT_EQ(back.list[4].z, 0.1f);

    // ...names of 11 characters do not, nor do more than five entries or a
    // name without its end: nothing is sent then.
    EXPECT_EQ(Set_Tool_Envelope(sock_, envelopes(5, "sphere_abcd", 0.1f)), NQ_ERR_ARGUMENT);
    // What counts is the length of the printed text, not the names alone: four entries fit
    // although each coordinate now prints as -1234 instead of 100.
    EXPECT_EQ(Set_Tool_Envelope(sock_, envelopes(4, "sphere_abcd", -1.2345f)), NQ_OK) << "four of them do";
    EXPECT_EQ(Set_Tool_Envelope(sock_, envelopes(6, "s", 0)), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Set_Tool_Envelope(sock_, envelopes(-1, "s", 0)), NQ_ERR_ARGUMENT);
    ToolEnvelopeList unterminated = envelopes(1, "s", 0);
    // The terminator is checked in each entry's name too, not just in the tool's.
    std::memset(unterminated.list[0].name, 'n', sizeof unterminated.list[0].name);
    EXPECT_EQ(Set_Tool_Envelope(sock_, unterminated), NQ_ERR_ARGUMENT);
    // Three calls were accepted: the empty list, the five short names and the four long ones. The
    // four refused calls left no trace at the controller.
    EXPECT_EQ(sim_.requests("set_tool_envelope").size(), 3u);

    // Replaces the stored envelope's answer with a refusal, which reaches the caller as 1.
    sim_.on("get_tool_envelope", nq::sim::answer(R"({"command":"get_tool_envelope","get_state":false})"));
    EXPECT_EQ(Get_Tool_Envelope(sock_, "gripper_ab1", &back), 1);
}

// Names are the caller's: one holding another reply's word ("point", "movej",
// "timer") still brings the zone and envelope queries their answers.
TEST_F(Zones, NamesHoldingOtherReplyWordsAreAnsweredAsUsual) {
    ASSERT_EQ(Add_Electronic_Fence_Config(sock_, sphere("a3point")), NQ_OK);
    ASSERT_EQ(Add_Electronic_Fence_Config(sock_, box("movej_zone")), NQ_OK);
    ElectronicFenceNames names[NQ_FENCE_LIST_CAPACITY];
    int count = 0;
    ASSERT_EQ(Get_Electronic_Fence_List_Names(sock_, names, &count), NQ_OK);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0].name, "a3point");
    ElectronicFenceConfig list[NQ_FENCE_LIST_CAPACITY];
    ASSERT_EQ(Get_Electronic_Fence_List_Info(sock_, list, &count), NQ_OK);
    EXPECT_STREQ(list[1].form_name, "movej_zone");
    ElectronicFenceConfig z{};
    ASSERT_EQ(Given_Electronic_Fence_Config(sock_, "a3point", &z), NQ_OK);
    expect_same_zone(z, sphere("a3point"));

    // Both the tool's name and the entry's name hold such a word, and both come back inside the
    // reply to the query.
    ToolEnvelopeList tool = envelopes(1, "timer", 0.1f);
    std::strcpy(tool.tool_name, "point_tool");
    ASSERT_EQ(Set_Tool_Envelope(sock_, tool), NQ_OK);
    ToolEnvelopeList back{};
    ASSERT_EQ(Get_Tool_Envelope(sock_, "point_tool", &back), NQ_OK);
    EXPECT_EQ(back.count, 1);
    EXPECT_STREQ(back.list[0].name, "timer");
}

}  // namespace
