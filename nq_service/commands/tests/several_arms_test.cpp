// One arm's failure, query, save, upload, stall or close never changes what
// another arm's caller gets: one row a case.
#include <string>

#include "several_arms_cases.h"
#include "several_arms_fixture.h"

namespace nq::test {
namespace {

// Pairs a test name with the function that plays the case, and one parameterized test runs
// whichever row it is given. The case functions take the fixture by reference, so they start arms
// and reach simulated controllers through it and keep no state in the table. A new case needs a
// function of that signature and a row here; a function without a row compiles but does not run.
// Names must be unique and hold only letters, digits or underscores, because GoogleTest aborts
// registration otherwise.
const SeveralArmsCase kCases[] = {
    {"ArmsAnswerOnTheirOwnConnections", arms_answer_on_their_own_connections},
    {"CloseDuringAWait", close_during_a_wait},
    {"SaveBesideAStreamingSaveOnAnotherArm", save_beside_a_streaming_save},
    {"SavesAtTheSameMomentOnTwoArms", saves_at_the_same_moment},
    {"SecondSaveTakesNoneOfTheFirstOnesPoints", second_save_after_the_first_ones_points},
    {"CloseEndsOnlyItsOwnSave", close_ends_only_its_own_save},
    {"FailedStartUnknownModel", failed_start_unknown_model_leaves_the_other_arm},
    {"FailedStartUnansweredQuery", failed_start_unanswered_query_leaves_the_other_arm},
    {"InstallQueryOnAnotherArm", query_on_one_arm_leaves_the_others_moves},
    {"ToolChangeOnAnotherArm", frame_change_on_one_arm_leaves_the_others_moves},
    {"FastArmStartsBesideASlowPush", start_of_a_fast_arm_leaves_a_slow_push_fresh},
    {"PushSettingsFollowTheSensor", push_settings_follow_the_connections_sensor},
    {"UploadsAtOnce", uploads_at_once},
    {"UploadsInSequence", uploads_in_sequence},
    {"StalledController", stalled_controller_holds_back_only_its_arm},
    {"UploadBesideAStop", upload_beside_a_stop},

    // Queued texts and sends belong to their connection.
    {"QueuedTextNeverReachesTheNextConnection", queued_text_never_reaches_the_next_connection},
    {"StopBesideABacklogThatIsRead", stop_beside_a_read_backlog},
    {"StopBesideABacklogThatIsNotRead", stop_beside_an_unread_backlog},
    {"OneConnectionQueues599Texts", one_connection_queues_599_texts},
    {"CloseDuringAStalledUploadBody", close_during_a_stalled_upload_body},
    {"CloseDuringAStalledStream", close_during_a_stalled_stream},

    // Starts, closes and commands on several threads; saves into one file.
    {"ThreeStartsAtOnce", three_starts_at_once},
    {"StartsClosesAndCommandsAtOnce", starts_closes_and_commands_at_once},
    {"FailedStartInTheClosedOwnersEntry", failed_start_in_the_owners_entry},
    {"SaveIntoAFileAnotherSaveWrites", save_into_a_file_another_save_writes},

    // Numbers the table does not hold; one caller at a time per reply kind.
    {"CloseOfANumberThatIsNotAConnection", close_of_a_number_that_is_not_a_connection},
    {"TwoClosesBesideAStart", two_closes_beside_a_start},
    {"StartAfterACloseDuringAnUpload", start_after_a_close_during_an_upload},
    {"AddQueueAfterTheClose", add_queue_after_the_close},
    {"TwoThreadsAskOneArmForTwoChannels", two_threads_ask_one_arm_for_two_channels},

    // The push sockets shared by every arm.
    {"StoppedPushBesideAStranger", stopped_push_is_not_kept_current_by_a_stranger},
    {"StoppedPushWithinItsWindow", stopped_push_turns_stale_within_its_window},
    {"CallbackRunsOnAfterAnotherArmStarts", callback_runs_on_after_another_arm_starts},
    {"PushArrivesAfterAnotherArmCloses", push_arrives_after_another_arm_closes},
    {"PushSwitchedByEnableAlone", push_switched_by_enable_alone},
    {"StoppedPushAfterItsCycleWasSet", push_cycle_set_after_the_start},
    {"StoppedPushBehindASlowCallback", slow_callback_leaves_no_waiting_state_current},
    {"StoppedPushBesideCutOffText", cut_off_text_from_the_controller_marks_nothing},
    {"SecondPushPort", second_push_port_is_received},
};

// GoogleTest builds a new fixture for each row, so arms started through one fixture object are not
// handed to the next row. A failed ASSERT inside a case returns from that case function alone; the
// call is therefore the whole body, as anything added after it would still run on a half-done
// case.
TEST_P(SeveralArms, OneArmLeavesTheOthersAsTheyWere) { GetParam().run(*this); }

// The lambda replaces the default numeric suffix with the row's name, so the third-from-last part
// of a filter need not change when rows move: UploadsAtOnce runs as
// Table/SeveralArms.OneArmLeavesTheOthersAsTheyWere/UploadsAtOnce. The upload cases' Folder also
// builds its path from the current test's name, so this suffix keeps their folders apart within
// one process.
INSTANTIATE_TEST_SUITE_P(Table, SeveralArms, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SeveralArmsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace nq::test
