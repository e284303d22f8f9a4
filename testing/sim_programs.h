// The simulated controller's program store, software-update target and
// second-generation answers.
//
//   - "run_project" announces an upload: a missing or empty "project_name" is
//     refused ("project_state" false); otherwise the next "file_size" bytes are
//     the body. A body line (counted from 1) that starts with "reject" is
//     refused with that "err_line"; otherwise the body is stored as a program
//     with the next id, or replaces the program "save_id" names.
//   - "get_program_trajectory_list" pages the store ("page_num" from 1,
//     "page_size", "vague_search" matched inside the names).
//   - "set_program_id_start" starts a stored program: it runs for run_ms, the
//     run state reporting it (run_state 1), and then sends the finish notice
//     "program_run_finish"; an unknown id is refused and nothing runs.
//   - "delete_program_trajectory", "update_program_trajectory",
//     "set_default_run_program", "get_default_run_program", "plan_speed" act
//     on the store.
//   - "update_software": accepted when "file_size" is positive and
//     "update_name" is not empty; the verdict ("download_project" true) comes
//     only once exactly "file_size" body bytes arrived, so a short body gets
//     none. The body is kept (last_update_body).
//   - Second generation: "set_arm_run_mode" keeps the mode "get_arm_run_mode"
//     reports (1 at first); "auto_set_joint_limit" is refused (no automatic
//     limits are modelled); "online_next", "set_lift_version",
//     "set_sale_version", "get_tool_hardware_version", and "save_trajectory"
//     (announces save_points points and sends them as "point" lines).
#ifndef NQ_TESTING_SIM_PROGRAMS_H
#define NQ_TESTING_SIM_PROGRAMS_H

#include <memory>
#include <string>
#include <vector>

#include "sim_controller.h"

namespace nq::sim {

struct SimProgram {
    int id = 0;
    std::string name;
    std::string body;
    int speed = 0;
};

struct ProgramStoreConfig {
    int run_ms = 300;         // how long a started program runs
    int save_points = 3;      // points a "save_trajectory" announces and sends
    int answer_delay_ms = 0;  // delay of the "run_project" answer and of the verdict
};

class ProgramStore {
public:
    virtual ~ProgramStore() = default;
    virtual std::vector<SimProgram> programs() const = 0;
    // Stores a program as an upload would; its id (the next one when p.id is 0).
    virtual int add(SimProgram p) = 0;
    virtual std::string last_update_body() const = 0;
};

// The store lives as long as the handlers that sim keeps.
std::shared_ptr<ProgramStore> install_program_store(SimController& sim, ProgramStoreConfig config = {});

// A drag-teach save as a controller answers it: the acceptance announcing count
// points, `after` late, then the point lines gap apart, the i-th carrying
// first + i as its first value (drag_teach_point).
Reply drag_teach_save(int count, Millis gap, int first = 0, Millis after = Millis{0});
std::string drag_teach_point(int first);
// What a save file holds that took exactly those points: one line each.
std::string drag_teach_file(int count, int first = 0);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_PROGRAMS_H
