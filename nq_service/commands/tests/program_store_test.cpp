// The commands of the controller's program store and the start with waiting.
#include <atomic>
#include <iterator>
#include <string>

#include "program_fixture.h"

using namespace nq::test;

using Programs = ProgramStoreTest;

// Drives the program store's commands over the connected socket and checks the returned status,
// the members of the request that arrived, and what the store or the caller's record holds
// afterwards. Where a test needs an answer the store would not give, it replaces the reply for
// that one command word after the fixture has installed the store. Starts with waiting are judged
// by their status and, in several tests, by the number of run state queries they sent.
TEST_F(Programs, ListPagesFilterAndEditTheStore) {
    // Added with id 0, the programs are numbered by the store from 1 in this order, so weld_c is
    // 4; the edits further down rely on these ids.
    for (const char* name : {"weld_a", "paint", "weld_b", "weld_c"}) store_->add({0, name, "x", 10});
    ProgramTrajectoryData page{};
    // page_size goes in as the page length wanted and comes back as the number of entries
    // delivered. Three of the four names match the search, so page 2 of two per page has one entry
    // left: total_size 3, page_size 1.
    page.page_num = 2;
    page.page_size = 2;
    std::strcpy(page.vague_search, "weld");
    ASSERT_EQ(Get_Program_Trajectory_List(sock_, &page), NQ_OK);
    EXPECT_EQ(page.total_size, 3);
    ASSERT_EQ(page.page_size, 1);
    EXPECT_STREQ(page.list[0].trajectory_name, "weld_c");
    EXPECT_EQ(page.list[0].id, 4);
    EXPECT_EQ(page.list[1].id, 0);  // entries the reply did not carry read as zero

    EXPECT_EQ(Delete_Program_Trajectory(sock_, 2), NQ_OK);
    // The first delete removed id 2, so the controller now says no. That is a status of its own,
    // apart from the ones for bad arguments or a lost connection.
    EXPECT_EQ(Delete_Program_Trajectory(sock_, 2), NQ_ERR_CONTROLLER_FALSE);
    char renamed[] = "renamed";
    EXPECT_EQ(Update_Program_Trajectory(sock_, 1, 0, renamed), NQ_OK);
    EXPECT_EQ(sim_.wait_request("update_program_trajectory", kWait)->members,
              (std::vector<std::string>{"command", "project_name", "id"}));  // no plan_speed for 0
    // Deleting id 2 left the other ids alone: id 1 is still the first program, and it carries the
    // new name.
    EXPECT_EQ(store_->programs().at(0).name, "renamed");
    EXPECT_EQ(Set_Default_Run_Program(sock_, 3), NQ_OK);
    int id = 0;
    EXPECT_EQ(Get_Default_Run_Program(sock_, &id), NQ_OK);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(Set_Plan_Speed(sock_, 40, true), NQ_OK);
}

TEST_F(Programs, NullArgumentsAreRefusedUnsent) {
    EXPECT_EQ(Get_Program_Trajectory_List(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Program_Run_State(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Default_Run_Program(sock_, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Update_Program_Trajectory(sock_, 1, 0, nullptr), NQ_ERR_ARGUMENT);
    // The argument check comes before the connection lookup: with both wrong, the argument status
    // wins. The next call, with a valid record, gets as far as the unknown socket.
    EXPECT_EQ(Get_Program_Run_State(kStranger, nullptr), NQ_ERR_ARGUMENT);
    ProgramRunState s{};
    EXPECT_EQ(Get_Program_Run_State(kStranger, &s), NQ_ERR_NO_CONNECTION);
    // Absence can only be shown by waiting a little: none of the calls above may have put a
    // request on the wire.
    EXPECT_FALSE(sim_.wait_requests(1, 100ms));
}

TEST_F(Programs, PopupHasNoCommandMember) {
    // The popup request has no command word for a reply to be registered under, so its answer is
    // installed for requests that match no word.
    sim_.on_other(
        [](const nq::sim::Request&) { return nq::sim::answer("{\"state\":\"popup\",\"popup_result\":true}"); });
    EXPECT_EQ(Popup(sock_, 2, true), NQ_OK);
    ASSERT_TRUE(sim_.wait_requests(1, kWait));
    EXPECT_EQ(sim_.requests()[0].members, (std::vector<std::string>{"state", "content"}));
}

TEST_F(Programs, LongPageFillsTheListAndGives10) {
    std::string items;
    // Ids run from 1 to 130, but the record's list takes 100. The first hundred are kept in order,
    // page_size is lowered to the number stored, and the status tells the caller that entries were
    // dropped; the record is filled even though the call does not return NQ_OK.
    for (int i = 0; i < 130; ++i)
        items.append(i ? "," : "")
            .append("{\"id\":")
            .append(std::to_string(i + 1))
            .append(",\"size\":1,\"speed\":1,\"trajectory_name\":\"p\"}");
    sim_.on("get_program_trajectory_list",
            nq::sim::answer("{\"command\":\"get_program_trajectory_list\",\"page_num\":1,\"page_size\":130,"
                            "\"total_size\":130,\"vague_search\":\"\",\"list\":[" +
                            items + "]}"));
    auto page = std::make_unique<ProgramTrajectoryData>();
    ASSERT_EQ(Get_Program_Trajectory_List(sock_, page.get()), NQ_ERR_REPLY_LENGTH);
    EXPECT_EQ(page->page_size, 100);
    EXPECT_EQ(page->list[99].id, 100);
}

TEST_F(Programs, StartWithWaitingFollowsTheRunToItsFinish) {
    const int id = store_->add({0, "p", "x", 10});
    EXPECT_EQ(Set_Program_ID_Start(sock_, id, 0, true), NQ_OK);
    auto start = sim_.wait_request("set_program_id_start", kWait);
    EXPECT_EQ(start->members, (std::vector<std::string>{"command", "id"}));  // no speed for 0
    EXPECT_GE(sim_.requests("get_program_run_state").size(), 2u);
    ProgramRunState state{};
    EXPECT_EQ(Get_Program_Run_State(sock_, &state), NQ_OK);
    // Once the waiting start has returned, a separate query must find no run in progress.
    EXPECT_EQ(state.run_state, 0);
    EXPECT_EQ(Set_Program_ID_Start(sock_, id, 30, false), NQ_OK);
}

TEST_F(Programs, StartOfAProgramThatNeverRunsGivesUp) {
    EXPECT_EQ(Set_Program_ID_Start(sock_, 99, 0, true), NQ_ERR_TIMEOUT);
    // No program 99 was added, so the start has no run to see. The wait is bounded by a count of
    // queries, and this pins it at exactly 15.
    EXPECT_EQ(sim_.requests("get_program_run_state").size(), 15u);
}

TEST_F(Programs, StartEndsAfterSixFailedQueries) {
    store_->add({0, "p", "x", 10});
    // A reply without run_state cannot be read, so each query fails. The sixth failure ends the
    // start, which returns the format status of the queries rather than a timeout.
    sim_.on("get_program_run_state", nq::sim::answer("{\"command\":\"get_program_run_state\"}"));
    EXPECT_EQ(Set_Program_ID_Start(sock_, 1, 0, true), NQ_ERR_REPLY_FORMAT);
    EXPECT_EQ(sim_.requests("get_program_run_state").size(), 6u);
}

TEST_F(Programs, StartDoesNotWaitForEverInAnUnknownRunState) {
    // State 2 is neither the 0 of an idle controller nor the 1 of a running program. The reply
    // itself is readable, so the limit on failed queries does not apply and the wait has to end by
    // its other bound.
    sim_.on("get_program_run_state",
            nq::sim::answer("{\"command\":\"get_program_run_state\",\"run_state\":2,\"plan_speed\":1,\"step_mode\":0,"
                            "\"id\":1,\"plan_num\":1,\"loop_cont\":[]}"));
    EXPECT_EQ(Set_Program_ID_Start(sock_, 1, 0, true), NQ_ERR_TIMEOUT);
}

namespace {

// A running program's state with loops 1..loops, each counted 100 + its number.
nq::sim::Reply running_with_loops(int loops) {
    std::string nums, counts;
    for (int i = 1; i <= loops; ++i) {
        if (i > 1) {
            nums += ',';
            counts += ',';
        }
        nums += std::to_string(i);
        // The offset of 100 keeps the two arrays apart: loop 3 has number 3 and count 103, so a
        // mix-up between them shows.
        counts += std::to_string(100 + i);
    }
    return nq::sim::answer(
        "{\"command\":\"get_program_run_state\",\"run_state\":1,\"plan_speed\":50,"
        "\"step_mode\":0,\"id\":1,\"plan_num\":1,\"loop_num\":[" +
        nums + "],\"loop_cont\":[" + counts + "]}");
}

}  // namespace

// The caller's record holds fewer loops than the reply's: more than it holds
// fill it and give 10, whether or not the reply record took them all.
TEST_F(Programs, RunStateWithMoreLoopsThanTheRecordFillsItAndGives10) {
    // Taken from the record's own array, so the test follows a change of its size.
    constexpr int kRoom = static_cast<int>(std::size(ProgramRunState{}.loop_num));
    // Exactly full is still NQ_OK; one more gives the length status, and so does a reply larger
    // than NQ_PROGRAM_LOOP_CAPACITY. The last slot is checked in all three cases, since it must be
    // filled even when loops are dropped.
    for (const int loops : {kRoom, kRoom + 1, NQ_PROGRAM_LOOP_CAPACITY + 10}) {
        sim_.on("get_program_run_state", running_with_loops(loops));
        ProgramRunState state{};
        EXPECT_EQ(Get_Program_Run_State(sock_, &state), loops > kRoom ? NQ_ERR_REPLY_LENGTH : NQ_OK) << loops;
        EXPECT_EQ(state.run_state, 1) << loops;
        EXPECT_EQ(state.loop_num[kRoom - 1], kRoom) << loops;
        EXPECT_EQ(state.loop_cont[kRoom - 1], 100 + kRoom) << loops;
    }
}

// Dropped loops say nothing about the run: the start follows it to its finish.
TEST_F(Programs, StartFollowsARunWithMoreLoopsThanTheRecord) {
    const int id = store_->add({0, "p", "x", 10});
    sim_.on("get_program_run_state", running_with_loops(NQ_PROGRAM_LOOP_CAPACITY + 10));
    EXPECT_EQ(Set_Program_ID_Start(sock_, id, 0, true), NQ_OK);
}

namespace {

// page_size is given apart from the ids, so a reply can declare more entries than it carries:
// program_page(3, {7}) declares three and sends one.
std::string program_page(int page_size, std::initializer_list<int> ids) {
    std::string items;
    for (int id : ids)
        items.append(items.empty() ? "" : ",")
            .append("{\"id\":")
            .append(std::to_string(id))
            .append(",\"size\":1,\"speed\":1,\"trajectory_name\":\"p")
            .append(std::to_string(id))
            .append("\"}");
    return "{\"command\":\"get_program_trajectory_list\",\"page_num\":1,\"page_size\":" + std::to_string(page_size) +
           ",\"total_size\":9,\"vague_search\":\"\",\"list\":[" + items + "]}";
}

}  // namespace

// The answer to a query that timed out lands in the record afterwards; the next
// page, shorter than it, must not show its entries.
TEST_F(Programs, PageAfterALateAnswerHoldsOnlyItsOwnEntries) {
    std::atomic<int> asked{0};
    // The late answer comes seconds after its query gave up: apart, however busy the machine.
    sim_.on("get_program_trajectory_list", [&](const nq::sim::Request&) {
        return ++asked == 1 ? nq::sim::answer_after(3000ms, program_page(3, {1, 2, 3}))
                            : nq::sim::answer(program_page(3, {7}));
    });
    // 200 ms is far below the 3000 ms delay of the first reply, so the first query surely gives up
    // before its answer.
    nq::store_shared(m_nOutTime, 200);
    ProgramTrajectoryData page{};
    ASSERT_EQ(Get_Program_Trajectory_List(sock_, &page), NQ_ERR_TIMEOUT);
    // The second query must start with the late answer already in the slot. Without this wait it
    // could be sent first, and the stale entries would not be put to the test.
    for (const auto until = std::chrono::steady_clock::now() + kWait;
         !nq::slot::ready(Get_Program_Trajectory_List_Cmd, idx_) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(nq::slot::ready(Get_Program_Trajectory_List_Cmd, idx_));

    nq::store_shared(m_nOutTime, 30000);  // answered at once, however long a busy machine makes that
    ASSERT_EQ(Get_Program_Trajectory_List(sock_, &page), NQ_OK);
    EXPECT_EQ(page.list[0].id, 7);
    // The late answer had ids 2 and 3 in these places; they read as empty because the second reply
    // carried only its first entry.
    EXPECT_EQ(page.list[1].id, 0);
    EXPECT_STREQ(page.list[2].trajectory_name, "");
}

TEST_F(Programs, SearchTextIsReadNoFurtherThanItsField) {
    sim_.on("get_program_trajectory_list", nq::sim::answer(program_page(0, {})));
    ProgramTrajectoryData page{};
    // With the whole field filled, only its size can stop the read; the request is expected to
    // carry 31 of the characters.
    std::memset(page.vague_search, 'w', sizeof page.vague_search);  // no terminating zero
    page.list[0].id = 0x41414141;
    ASSERT_EQ(Get_Program_Trajectory_List(sock_, &page), NQ_OK);
    EXPECT_STREQ(cJSON_GetStringValue(sim_.wait_request("get_program_trajectory_list", kWait)->member("vague_search")),
                 std::string(31, 'w').c_str());
}
