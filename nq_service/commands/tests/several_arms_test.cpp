// One arm's failure, query, save, upload, stall or close never changes what
// another arm's caller gets: one row a case.
#include <string>

#include "several_arms_cases.h"
#include "several_arms_fixture.h"

namespace nq::test {
namespace {

const SeveralArmsCase kCases[] = {
    {"ArmsAnswerOnTheirOwnConnections", arms_answer_on_their_own_connections},
    {"UploadsAtOnce", uploads_at_once},
    {"UploadsInSequence", uploads_in_sequence},
    {"StalledController", stalled_controller_holds_back_only_its_arm},
    {"UploadBesideAStop", upload_beside_a_stop},
};

TEST_P(SeveralArms, OneArmLeavesTheOthersAsTheyWere) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Table, SeveralArms, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SeveralArmsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace nq::test
