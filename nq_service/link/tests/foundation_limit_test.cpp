// A limit that follows a library-wide value: raising the value lengthens the
// wait, lowering it below where it began drops the extra time with it.
#include <gtest/gtest.h>

#include <climits>

#include "link/limit.h"

namespace {

TEST(Limit, ExtraHoldsUntilTheBaseGoesBelowWhereItBegan) {
    int base = 3000;
    const nq::Limit limit = nq::Limit::following(base, 30000);
    const struct {
        int base;
        int ms;
    } rows[] = {
        {3000, 33000}, {5000, 35000}, {3000, 33000}, {2999, 2999}, {0, 0}, {INT_MAX, INT_MAX},
    };
    for (const auto& r : rows) {
        nq::store_shared(base, r.base);
        EXPECT_EQ(limit.ms(), r.ms) << "base " << r.base;
    }
    EXPECT_EQ(nq::Limit(250).ms(), 250);
}

}  // namespace
