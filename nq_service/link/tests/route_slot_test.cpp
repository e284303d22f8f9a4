// Reply-slot accessors: marking rules, take disciplines, bad indexes, and a
// publisher racing a consumer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "link/connection_table.h"
#include "link/reply_slot.h"
#include "nq_status.h"

using nq::slot::Mark;

namespace {

// Exercises the reply slots through their accessors: a reply is published into a global slot
// array, then looked at with pending, ready or peek and removed by one of the take functions. This
// helper turns a typed array into the nq::slot::Array form and forwards the rest, so the tests can
// name a slot array directly. The arrays are shared by the tests of this program and keep their
// marks between them, which is why a test drains the slot it counts on or uses an index of its
// own. The last test runs the same path from two threads.
template <typename S>
void publish(S (&slots)[NQ_MAX_CONNECTIONS], int index, int result, const void* payload, Mark rule) {
    // S is not checked against payload, so a caller has to pass the record type of that slot, or
    // nullptr for a reply that carries only a result.
    nq::slot::publish(nq::slot::array_of(slots), index, result, payload, rule);
}

// With set_one the mark stays at 1 however many replies arrive, and with add_one it counts them.
// In both cases the slot holds one record, so the newest result is the one returned.
TEST(ReplySlot, SetOneAndAddOneRules) {
    publish(Set_Joint_Max_Speed_Cmd, 3, 0, nullptr, Mark::set_one);
    publish(Set_Joint_Max_Speed_Cmd, 3, 1, nullptr, Mark::set_one);
    EXPECT_EQ(nq::slot::pending(Set_Joint_Max_Speed_Cmd, 3), 1);
    EXPECT_EQ(nq::slot::take_clear(Set_Joint_Max_Speed_Cmd, 3), 1);
    EXPECT_FALSE(nq::slot::ready(Set_Joint_Max_Speed_Cmd, 3));

    // No value of second occurs at the same place in first, except the last but none, so a mixed
    // copy would show.
    Joint_Floats first = {1, 2, 3, 4, 5, 6, 7}, second = {8, 8, 8, 8, 8, 8, 8};
    publish(Joint_Max_Speed_Cmd, 0, 0, &first, Mark::add_one);
    publish(Joint_Max_Speed_Cmd, 0, 10, &second, Mark::add_one);
    EXPECT_EQ(nq::slot::pending(Joint_Max_Speed_Cmd, 0), 2);
    float out[7] = {};
    // 6 * sizeof(float) limits the copy to six joints: out[0] to out[5] become 8 and out[6] keeps
    // its initial 0. The mark drops from 2 to 1.
    EXPECT_EQ(nq::slot::take_consume(Joint_Max_Speed_Cmd, 0, out, 6 * sizeof(float)), 10);
    EXPECT_EQ(out[0], 8.0f);
    EXPECT_EQ(out[6], 0.0f) << "only the connection's joints are copied";
    EXPECT_EQ(nq::slot::pending(Joint_Max_Speed_Cmd, 0), 1);
    (void)nq::slot::take_consume(Joint_Max_Speed_Cmd, 0, out, sizeof out);
    (void)nq::slot::take_consume(Joint_Max_Speed_Cmd, 0, out, sizeof out);
    // Of the two takes above, the first brings the mark from 1 to 0 and the second finds nothing
    // to take.
    EXPECT_EQ(nq::slot::pending(Joint_Max_Speed_Cmd, 0), 0) << "a consume never drives the mark negative";
}

TEST(ReplySlot, ConsumeThenResetZeroesTheRecord) {
    Slot_Install_Pose pose{1.5f, 2.5f, 3.5f};
    publish(Get_Install_Pose_Cmd, 5, 11, &pose, Mark::add_one);
    Slot_Install_Pose peeked{};
    EXPECT_EQ(nq::slot::peek(Get_Install_Pose_Cmd, 5, &peeked), 11);
    EXPECT_EQ(peeked.y, 2.5f);
    EXPECT_EQ(nq::slot::pending(Get_Install_Pose_Cmd, 5), 1) << "peek does not take";
    Slot_Install_Pose out{};
    EXPECT_EQ(nq::slot::take_consume_reset(Get_Install_Pose_Cmd, 5, &out), 11);
    EXPECT_EQ(out.z, 3.5f);
    // Read straight from the array, because a further take would report a missing answer instead
    // of showing what the record holds.
    EXPECT_EQ(Get_Install_Pose_Cmd[5].result, 0);
    EXPECT_EQ(Get_Install_Pose_Cmd[5].payload.x, 0.0f);
}

// A reply that another command sharing the record took first: every
// discipline finds no answer (7), copies nothing and says it took none.
TEST(ReplySlot, TakeAfterTheReplyWasTakenIsNoAnswerAndCopiesNothing) {
    using Take = int (*)(Slot_Install_Pose*, bool*);
    // The lambdas capture nothing, so they convert to the plain function pointer Take and one loop
    // can drive the three disciplines.
    const struct {
        const char* what;
        Take take;
    } rows[] = {
        {"clear",
         [](Slot_Install_Pose* out, bool* a) { return +nq::slot::take_clear(Get_Install_Pose_Cmd, 5, out, a); }},
        {"consume",
         [](Slot_Install_Pose* out, bool* a) { return +nq::slot::take_consume(Get_Install_Pose_Cmd, 5, out, a); }},
        {"consume, then clear", [](Slot_Install_Pose* out,
                                   bool* a) { return +nq::slot::take_consume_reset(Get_Install_Pose_Cmd, 5, out, a); }},
    };
    // Each row publishes afresh, since the row before it left the mark of index 5 at 0.
    for (const auto& row : rows) {
        Slot_Install_Pose pose{1.5f, 2.5f, 3.5f};
        publish(Get_Install_Pose_Cmd, 5, 0, &pose, Mark::add_one);
        Slot_Install_Pose first{};
        bool answered = false;
        EXPECT_EQ(row.take(&first, &answered), NQ_OK) << row.what;
        EXPECT_TRUE(answered) << row.what;
        EXPECT_EQ(first.y, 2.5f) << row.what;
        // -7 is neither a published value nor zero, so both a stale copy and a zeroed output would
        // be noticed.
        Slot_Install_Pose second{-7.0f, -7.0f, -7.0f};
        // answered is still true from the first take, so the check after this one proves that an
        // empty take writes false.
        EXPECT_EQ(row.take(&second, &answered), NQ_ERR_TIMEOUT) << row.what;
        EXPECT_FALSE(answered) << row.what;
        EXPECT_EQ(second.x, -7.0f) << row.what;
        EXPECT_EQ(nq::slot::pending(Get_Install_Pose_Cmd, 5), 0) << row.what;
    }
    // The same rule for a reply without payload, through the take that has no output pointers.
    publish(Set_Joint_Max_Speed_Cmd, 3, 1, nullptr, Mark::set_one);
    EXPECT_EQ(nq::slot::take_clear(Set_Joint_Max_Speed_Cmd, 3), 1);
    EXPECT_EQ(nq::slot::take_clear(Set_Joint_Max_Speed_Cmd, 3), NQ_ERR_TIMEOUT) << "an acknowledgement";
}

TEST(ReplySlot, BadIndexTouchesNothing) {
    // One below the range, the first index past it, and one far outside.
    for (int index : {-1, NQ_MAX_CONNECTIONS, 1000}) {
        publish(Move_Cmd, index, 0, nullptr, Mark::set_one);
        EXPECT_FALSE(nq::slot::ready(Move_Cmd, index));
        // A bad index has its own error, distinct from the NQ_ERR_TIMEOUT of a valid slot that has
        // no reply.
        EXPECT_EQ(nq::slot::take_clear(Move_Cmd, index), NQ_ERR_NO_CONNECTION);
        nq::slot::clear(Move_Cmd, index);
        nq::slot::reset(nq::slot::array_of(Move_Cmd), index);
    }
}

TEST(ReplySlot, ResetConnectionClearsEveryArrayOfThatIndexOnly) {
    publish(Set_Arm_Stop_Cmd, 2, 1, nullptr, Mark::set_one);
    publish(Joint_Max_Speed_Cmd, 2, 0, nullptr, Mark::add_one);
    publish(Get_Global_Waypoint_List_Cmd, 2, 0, nullptr, Mark::add_one);
    // Connection 4 is the control: its mark has to survive the reset of connection 2.
    publish(Joint_Max_Speed_Cmd, 4, 0, nullptr, Mark::add_one);
    nq::slot::reset_connection(2);
    EXPECT_EQ(nq::slot::pending(Set_Arm_Stop_Cmd, 2), 0);
    EXPECT_EQ(Set_Arm_Stop_Cmd[2].result, 0);
    EXPECT_EQ(nq::slot::pending(Joint_Max_Speed_Cmd, 2), 0);
    EXPECT_EQ(nq::slot::pending(Get_Global_Waypoint_List_Cmd, 2), 0);
    EXPECT_EQ(nq::slot::pending(Joint_Max_Speed_Cmd, 4), 1);
}

TEST(ReplySlot, ANewConnectionNeverMeetsThePreviousAnswers) {
    // 9001 is just a number used as a key in the connection table; the test opens no socket for
    // it.
    const int index = nq::register_socket(9001);
    ASSERT_GE(index, 0);
    // Published after the registration, because registering clears the slots of the index.
    publish(Get_Install_Pose_Cmd, index, 0, nullptr, Mark::add_one);
    Arm_Socket_Close(9001);
    // The close freed the index, so the second socket gets the same one; without that the next
    // check would look at the wrong slot.
    EXPECT_EQ(nq::register_socket(9002), index);
    EXPECT_EQ(nq::slot::pending(Get_Install_Pose_Cmd, index), 0);
    Arm_Socket_Close(9002);
}

// Every slot of the list of reply kinds: a kind added to the list is covered by
// the test below without being named there.
struct ListedSlot {
    const char* name;
    nq::slot::Array array;
};
const ListedSlot listed_slots[] = {
#define NQ_ACK_SLOT(name, parser, mark) {#name, nq::slot::array_of(name)},
#define NQ_VALUE_SLOT(name, payload, parse, mark) {#name, nq::slot::array_of(name)},
#include "nq_reply_kinds.def"
};

TEST(ReplySlot, RegistrationClearsEverySlotOfTheListAtItsIndexOnly) {
    const int index = nq::register_socket(9101);
    ASSERT_GE(index, 0);
    // A valid neighbour in either case: index 0 gives 1, and the last index gives the one before
    // it.
    const int other = index + 1 < NQ_MAX_CONNECTIONS ? index + 1 : index - 1;
    // Sized for the largest payload, so that publishing to any listed slot reads inside the
    // buffer. The bytes are non-zero to make leftovers visible.
    const std::vector<unsigned char> dirt(nq::slot::max_payload_bytes, 0xA5);
    for (const ListedSlot& s : listed_slots) {
        for (int i : {index, other}) {
            nq::slot::publish(s.array, i, 77, dirt.data(), Mark::add_one);
            nq::slot::publish(s.array, i, 77, dirt.data(), Mark::add_one);
        }
    }
    Arm_Socket_Close(9101);
    // An ASSERT, since the checks below mean nothing if the new socket landed on another index.
    ASSERT_EQ(nq::register_socket(9102), index);

    for (const ListedSlot& s : listed_slots) {
        // Filled with 0xFF so that the zero check passes only if peek really copied zeros.
        std::vector<unsigned char> payload(nq::slot::max_payload_bytes, 0xFF);
        EXPECT_EQ(nq::slot::pending(s.array, index), 0) << s.name;
        // Unlike a take, peek returns the stored result even when nothing is pending, here the 0
        // left by the clearing.
        EXPECT_EQ(nq::slot::peek(s.array, index, payload.data(), payload.size()), 0) << s.name;
        // Only the slot's own payload_size bytes are compared; the rest of the buffer is not part
        // of its record.
        EXPECT_TRUE(std::all_of(payload.begin(), payload.begin() + static_cast<long>(s.array.payload_size),
                                [](unsigned char b) { return b == 0; }))
            << s.name << " keeps a payload";
        EXPECT_EQ(nq::slot::pending(s.array, other), 2) << s.name << " of another connection was cleared";
    }
    Arm_Socket_Close(9102);
}

// Every reply published is taken exactly once, and every payload read is whole:
// the publisher writes the same value into all fields of one reply.
TEST(ReplySlot, PublisherAgainstConsumerLosesNothingAndTearsNothing) {
    // Values up to 20000 are exact in a float, which holds every integer up to 16777216, so
    // comparing with the int result is reliable.
    constexpr int replies = 20000;
    std::atomic<bool> torn{false};
    std::thread consumer([&] {
        int taken = 0;
        while (taken < replies) {
            // Busy waiting keeps the two threads close together. As the only consumer, this thread
            // can rely on a ready slot staying ready until its take.
            if (!nq::slot::ready(Get_Force_Data_Cmd, 7)) continue;
            Slot_Force_Data out{};
            // Marks are counted, records are not queued: if 1, 2 and 3 are published before the
            // first take, three takes follow and each returns 3. The test therefore checks the
            // number of takes and that result and payload belong together, not the sequence of
            // values.
            int result = nq::slot::take_consume(Get_Force_Data_Cmd, 7, &out);
            for (float v : out.tool_zero_force_data)
                if (v != out.force_data[0] || static_cast<int>(v) != result) torn = true;
            ++taken;
        }
    });
    for (int i = 1; i <= replies; ++i) {
        Slot_Force_Data data;
        for (float* p = &data.force_data[0]; p < &data.force_data[0] + 24; ++p) *p = static_cast<float>(i);
        publish(Get_Force_Data_Cmd, 7, i, &data, Mark::add_one);
    }
    // The consumer ends only after 20000 takes, so a lost mark would show as a join that does not
    // return.
    consumer.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(nq::slot::pending(Get_Force_Data_Cmd, 7), 0);
}

}  // namespace
