// Compiled only: a caller that drops a helper's status must be told so. The
// build of this file is expected to report the ignored result.
#include "common/status.h"

namespace {

nq::Status refuse() { return NQ_ERR_ARGUMENT; }

}  // namespace

int main() {
    refuse();
    return 0;
}
