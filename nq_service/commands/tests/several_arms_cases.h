// The rows of the several-arms table, one function a case, defined in the
// several_arms_*.cpp file of their topic.
#ifndef NQ_COMMANDS_TESTS_SEVERAL_ARMS_CASES_H
#define NQ_COMMANDS_TESTS_SEVERAL_ARMS_CASES_H

namespace nq::test {

class SeveralArms;

void arms_answer_on_their_own_connections(SeveralArms& f);
void close_during_a_wait(SeveralArms& f);
void save_beside_a_streaming_save(SeveralArms& f);
void saves_at_the_same_moment(SeveralArms& f);
void second_save_after_the_first_ones_points(SeveralArms& f);
void close_ends_only_its_own_save(SeveralArms& f);

// several_arms_arm_facts.cpp
void failed_start_unknown_model_leaves_the_other_arm(SeveralArms& f);
void failed_start_unanswered_query_leaves_the_other_arm(SeveralArms& f);
void query_on_one_arm_leaves_the_others_moves(SeveralArms& f);
void frame_change_on_one_arm_leaves_the_others_moves(SeveralArms& f);
void start_of_a_fast_arm_leaves_a_slow_push_fresh(SeveralArms& f);
void push_settings_follow_the_connections_sensor(SeveralArms& f);
void uploads_at_once(SeveralArms& f);
void uploads_in_sequence(SeveralArms& f);
void stalled_controller_holds_back_only_its_arm(SeveralArms& f);
void upload_beside_a_stop(SeveralArms& f);

// several_arms_queue.cpp
void queued_text_never_reaches_the_next_connection(SeveralArms& f);
void stop_beside_a_read_backlog(SeveralArms& f);
void stop_beside_an_unread_backlog(SeveralArms& f);
void one_connection_queues_599_texts(SeveralArms& f);
void close_during_a_stalled_upload_body(SeveralArms& f);
void close_during_a_stalled_stream(SeveralArms& f);
// Starts, closes and commands on several threads; saves into one file
// (several_arms_races.cpp, several_arms_save.cpp).
void three_starts_at_once(SeveralArms& f);
void starts_closes_and_commands_at_once(SeveralArms& f);
void failed_start_in_the_owners_entry(SeveralArms& f);
void save_into_a_file_another_save_writes(SeveralArms& f);

// A number is the library's only while the table holds it; one reply kind, one
// caller at a time (several_arms_numbers.cpp).
void close_of_a_number_that_is_not_a_connection(SeveralArms& f);
void two_closes_beside_a_start(SeveralArms& f);
void start_after_a_close_during_an_upload(SeveralArms& f);
void add_queue_after_the_close(SeveralArms& f);
void two_threads_ask_one_arm_for_two_channels(SeveralArms& f);

// several_arms_push.cpp
void stopped_push_is_not_kept_current_by_a_stranger(SeveralArms& f);
void stopped_push_turns_stale_within_its_window(SeveralArms& f);
void callback_runs_on_after_another_arm_starts(SeveralArms& f);
void push_arrives_after_another_arm_closes(SeveralArms& f);
void push_switched_by_enable_alone(SeveralArms& f);
void push_cycle_set_after_the_start(SeveralArms& f);
void slow_callback_leaves_no_waiting_state_current(SeveralArms& f);
void cut_off_text_from_the_controller_marks_nothing(SeveralArms& f);
void second_push_port_is_received(SeveralArms& f);

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_SEVERAL_ARMS_CASES_H
