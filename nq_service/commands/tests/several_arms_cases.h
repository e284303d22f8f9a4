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

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_SEVERAL_ARMS_CASES_H
