/*
 * Keeps one recording of joint positions, shared by the arm's guiding callback and the command
 * handlers through a captured pointer and guarded by its mutex. A start seeds the path, guiding
 * appends to it, and a stop freezes it so that the replay or the return to its beginning can use
 * it. Pause, continue and stop of a replay go straight to the arm and leave the recording alone.
 */
#include "sim_drag_teach.h"

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

struct Teaching {
    std::mutex mutex;
    bool on = false;
    std::vector<Joints> path;
    int grade = 3;
};

}  // namespace

void install_drag_teach(SimController& sim, const std::shared_ptr<ArmMotion>& arm) {
    auto t = std::make_shared<Teaching>();
    arm->watch_guiding([t](const Joints& j) {
        std::lock_guard<std::mutex> lock(t->mutex);
        if (t->on) t->path.push_back(j);
    });
    // Builds one handler per start command, since they differ just in the reply's key. The key is
    // kept as a bare pointer, so it must outlive the handler, as a string literal does.
    auto start = [t, arm](const char* key) {
        return [t, arm, key](const Request& r) {
            if (!Numbers(r).all().ok()) return answer_flag(r.command, key, false);
            std::lock_guard<std::mutex> lock(t->mutex);
            t->on = true;
            // Drops any earlier recording and seeds the new one with the present position, so the
            // return has a target even if nobody guides the arm.
            t->path.assign(1, arm->joints());
            return answer_flag(r.command, key, true);
        };
    };
    sim.on("start_drag_teach", start("drag_teach"));
    sim.on("start_multi_drag_teach", start("set_state"));
    sim.on("stop_drag_teach", [t](const Request& r) {
        std::lock_guard<std::mutex> lock(t->mutex);
        t->on = false;
        return answer_flag(r.command, "drag_teach", true);
    });
    sim.on("set_drag_teach_sensitivity", [t](const Request& r) {
        Numbers n(r);
        const int grade = n.whole("grade");
        std::lock_guard<std::mutex> lock(t->mutex);
        if (n.ok()) t->grade = grade;
        return answer_flag(r.command, "set_state", n.ok());
    });
    sim.on("get_drag_teach_sensitivity", [t](const Request& r) {
        std::lock_guard<std::mutex> lock(t->mutex);
        return answer("{\"command\":\"" + r.command + "\",\"grade\":" + std::to_string(t->grade) + "}");
    });
    sim.on("run_drag_trajectory", [t, arm](const Request& r) {
        std::lock_guard<std::mutex> lock(t->mutex);
        // The arm is asked last, so a refused replay never starts a move. A start and stop without
        // guiding leaves one position, too few for a replay.
        const bool ok = !t->on && t->path.size() > 1 && arm->play(t->path, "re_trajectory", r.connection);
        return answer_flag(r.command, "run_state", ok);
    });
    sim.on("drag_trajectory_origin", [t, arm](const Request& r) {
        std::lock_guard<std::mutex> lock(t->mutex);
        // One position is enough here, unlike for the replay.
        const bool ok = !t->on && !t->path.empty() && arm->play({t->path.front()}, "movej", r.connection);
        return answer("{\"command\":\"drag_trajectory_origin\",\"trajectory_state\":" +
                      std::string(ok ? "true" : "false") + ",\"device\":0}");
    });
    for (const auto& [word, control, key] :
         {std::tuple{"pause_drag_trajectory", "set_arm_pause", "pause_state"},
          std::tuple{"continue_drag_trajectory", "set_arm_continue", "continue_state"},
          std::tuple{"stop_drag_trajectory", "set_arm_stop", "stop_state"}}) {
        sim.on(word, [arm, control = std::string(control), key](const Request& r) {
            arm->control(control);
            return answer_flag(r.command, key, true);
        });
    }
}

}  // namespace nq::sim
