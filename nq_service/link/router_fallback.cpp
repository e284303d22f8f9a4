// TEMPORARY: stands in for the reply router until it is merged, so the receive
// path links and runs. It only classifies the line. Remove this file when the
// router lands (its strong definition then wins anyway).
#include "link/recv_framer.h"
#include "nq_parsers.h"

__attribute__((weak)) int handle_Recv_Json(int /*index*/, char* line) {
    Get_Json_KeyCode(line);
    return 0;
}
