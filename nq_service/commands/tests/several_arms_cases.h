// The rows of the several-arms table, one function a case, defined in the
// several_arms_*.cpp file of their topic.
#ifndef NQ_COMMANDS_TESTS_SEVERAL_ARMS_CASES_H
#define NQ_COMMANDS_TESTS_SEVERAL_ARMS_CASES_H

namespace nq::test {

class SeveralArms;

void arms_answer_on_their_own_connections(SeveralArms& f);
void uploads_at_once(SeveralArms& f);
void uploads_in_sequence(SeveralArms& f);
void stalled_controller_holds_back_only_its_arm(SeveralArms& f);
void upload_beside_a_stop(SeveralArms& f);

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_SEVERAL_ARMS_CASES_H
