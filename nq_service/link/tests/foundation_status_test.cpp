// The status codes keep their published values.
#include <gtest/gtest.h>

#include "nq_status.h"

namespace {

// Each row ties an enumerator to a literal number, so renumbering one fails here even if
// everything still compiles. The run has no row for 3, 13 or 23, so the values can't be derived by
// counting rows: a new code needs its own explicit pair.
TEST(FoundationStatus, CodesKeepTheirValues) {
    const std::pair<NQ_Status, int> codes[] = {
        {NQ_OK, 0},
        {NQ_ERR_CONTROLLER_FALSE, 1},
        {NQ_ERR_NOT_STARTED, 2},
        {NQ_ERR_SOCKET_CREATE, 4},
        {NQ_ERR_NO_CONNECTION, 5},
        {NQ_ERR_SEND, 6},
        {NQ_ERR_TIMEOUT, 7},
        {NQ_ERR_REPLY_TYPE, 8},
        {NQ_ERR_REPLY_FORMAT, 9},
        {NQ_ERR_REPLY_LENGTH, 10},
        {NQ_ERR_REPLY_VALUE_TYPE, 11},
        {NQ_ERR_OTHER_DEVICE, 12},
        {NQ_ERR_NOT_COMPLETED, 14},
        {NQ_ERR_PATH_TOO_LONG, 15},
        {NQ_ERR_PATH_INVALID, 16},
        {NQ_ERR_FILE, 17},
        {NQ_ERR_FILE_TRANSFER, 18},
        {NQ_ERR_ARGUMENT, 19},
        {NQ_ERR_LIST_FULL, 20},
        {NQ_ERR_NO_SOLUTION, 21},
        {NQ_ERR_SAVE_FILE, 22},
        {NQ_ERR_SAVE_REFUSED, 24},
        {NQ_ERR_REALTIME, 25},
        {NQ_ERR_LOCAL_CHECK, -1},
        {NQ_ERR_UNSUPPORTED, -4},
    };
    // The expectation doesn't stop the loop, so one run reports every code that has moved.
    for (const auto& [code, value] : codes) EXPECT_EQ(static_cast<int>(code), value);
}

}  // namespace
