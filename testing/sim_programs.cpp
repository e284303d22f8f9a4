/*
 * Keeps uploaded programs in memory and answers the commands that upload, list, start, edit and
 * delete them. An upload takes two steps: the command is accepted first, then a callback
 * registered with the simulator receives the body, stores it and returns the verdict. Handlers
 * hold shared ownership of the store, and one mutex guards its programs, ids, run state and update
 * body. Whether a program is still running is worked out from the clock at each query, while its
 * finish notice is scheduled when it starts. The second-generation run mode lives outside the
 * store in its own atomic.
 */
#include "sim_programs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

// The first body line (from 1) that starts with "reject"; 0 when none.
int rejected_line(const std::string& body) {
    int line = 1;
    for (std::size_t at = 0; at < body.size(); ++line) {
        if (body.compare(at, 6, "reject") == 0) return line;
        at = body.find('\n', at);
        if (at == std::string::npos) break;
        ++at;
    }
    return 0;
}

// Gives the outcome of a finished body, for program uploads and software updates alike. err_line
// is sent only on failure.
Reply verdict(bool ok, int err_line = 0) {
    Json o = reply_object("download_project");
    cJSON_AddBoolToObject(o.get(), "project_state", ok);
    if (!ok) cJSON_AddNumberToObject(o.get(), "err_line", err_line);
    return answer_json(o);
}

// Must be owned by a shared_ptr before install() runs, since shared_from_this() throws otherwise;
// that is why registration is not done in the constructor.
class Store : public ProgramStore, public std::enable_shared_from_this<Store> {
public:
    Store(SimController& sim, ProgramStoreConfig config) : sim_(sim), config_(config) {}

    std::vector<SimProgram> programs() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return programs_;
    }
    std::string last_update_body() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return update_body_;
    }

    void install() {
        auto self = shared_from_this();
        sim_.on("run_project", [self](const Request& r) { return self->run_project(r); });
        sim_.on("get_program_trajectory_list", [self](const Request& r) { return self->list(r); });
        sim_.on("set_program_id_start", [self](const Request& r) { return self->start(r); });
        sim_.on("get_program_run_state", [self](const Request&) { return self->run_state(); });
        sim_.on("delete_program_trajectory", [self](const Request& r) { return self->erase(r); });
        sim_.on("update_program_trajectory", [self](const Request& r) { return self->update(r); });
        sim_.on("set_default_run_program", [self](const Request& r) {
            Numbers n(r);
            const int id = n.whole_or("id", 0);
            // The && keeps set_default from running when the id failed its number check, so the
            // earlier default survives.
            return answer_flag("set_default_run_program", "set_state", n.ok() && self->set_default(id));
        });
        sim_.on("get_default_run_program", [self](const Request&) { return self->get_default(); });
        // Captures nothing from the store, so the speeds saved with the programs stay as they are.
        sim_.on("plan_speed", [](const Request& r) { return answer_held(r, "plan_state"); });
        sim_.on("update_software", [self](const Request& r) { return self->update_software(r); });
        sim_.on("save_trajectory", [self](const Request& r) { return self->save_trajectory(r); });
    }

private:
    using Clock = std::chrono::steady_clock;

    Reply run_project(const Request& r) {
        const std::string name = text_member(r, "project_name");
        Numbers n(r);
        // The fallback of -1 separates a missing size, which is refused, from an explicit 0, which
        // is a valid empty upload.
        const int size = n.whole_or("file_size", -1);
        const int save_id = n.whole_or("save_id", 0);
        const int speed = n.whole_or("plan_speed", 0);
        if (name.empty() || size < 0 || !n.all().ok()) return answer_flag("run_project", "project_state", false);
        auto self = shared_from_this();
        const Millis delay(config_.answer_delay_ms);
        // Runs once the body is complete, possibly after run_project has returned, so it owns
        // copies of the name and numbers and a reference to the store. A rejected body returns
        // before add, leaving the program that save_id names untouched.
        auto stored = [self, name, save_id, speed, delay](std::string body) {
            if (int line = rejected_line(body)) return raw("", delay) + verdict(false, line);
            self->add({save_id, name, std::move(body), speed});
            return raw("", delay) + verdict(true);
        };
        Reply accepted = raw("", delay) + answer_flag("run_project", "project_state", true);
        // No body bytes will follow, so the verdict is joined straight behind the acceptance
        // instead of waiting for a callback.
        if (size == 0) return accepted + stored(std::string());
        sim_.expect_body(r.connection, static_cast<std::size_t>(size), stored);
        return accepted;
    }

    // Private here but callable through ProgramStore. A positive id that matches replaces that
    // program in place and keeps its id and list position. Any other id is ignored and the next
    // one given: with an empty store, save_id 7 is stored as 1. Since last_id_ only grows, a
    // deleted program's id is not handed out again.
    int add(SimProgram p) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto same = std::find_if(programs_.begin(), programs_.end(), [&](const SimProgram& q) { return q.id == p.id; });
        if (p.id > 0 && same != programs_.end()) {
            *same = std::move(p);
            return same->id;
        }
        p.id = ++last_id_;
        programs_.push_back(std::move(p));
        return last_id_;
    }

    Reply list(const Request& r) {
        Numbers n(r);
        const int page = std::max(1, n.whole_or("page_num", 1));
        // The lower bound of 1 also keeps the division by size below from dividing by zero.
        const int size = std::clamp(n.whole_or("page_size", 10), 1, 1000);
        if (!n.ok()) return answer_flag("get_program_trajectory_list", "get_state", false);
        const std::string filter = text_member(r, "vague_search");
        Json o = reply_object("get_program_trajectory_list");
        cJSON* items = cJSON_CreateArray();
        int total = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const SimProgram& p : programs_) {
                if (p.name.find(filter) == std::string::npos) continue;
                // total counts each match before the page test, so it ends as the number of
                // matches over all pages. With size 10 and page 2, matches 10 to 19 (from 0)
                // divide to 1 and are listed; the others are only counted.
                if (total++ / size != page - 1) continue;
                cJSON* e = cJSON_CreateObject();
                cJSON_AddNumberToObject(e, "id", p.id);
                cJSON_AddNumberToObject(e, "size", static_cast<double>(p.body.size()));
                cJSON_AddNumberToObject(e, "speed", p.speed);
                cJSON_AddStringToObject(e, "trajectory_name", p.name.c_str());
                cJSON_AddItemToArray(items, e);
            }
        }
        cJSON_AddNumberToObject(o.get(), "page_num", page);
        // Reports how many entries this page really holds, not the size asked for; a page past the
        // end gives 0 and an empty list.
        cJSON_AddNumberToObject(o.get(), "page_size", cJSON_GetArraySize(items));
        cJSON_AddNumberToObject(o.get(), "total_size", total);
        cJSON_AddStringToObject(o.get(), "vague_search", filter.c_str());
        // Hands items over to the reply object, which frees it from here on. A return added before
        // this point would have to delete it.
        cJSON_AddItemToObject(o.get(), "list", items);
        return answer_json(o);
    }

    // The caller must hold mutex_. Locking here would deadlock, as the mutex is not recursive and
    // both callers already own it.
    bool known(int id) const {
        return std::any_of(programs_.begin(), programs_.end(), [&](const SimProgram& p) { return p.id == id; });
    }

    // The check and the change of run state share one lock, so the program cannot be deleted
    // between them. A start during another run takes over running_id_ and run_end_.
    Reply start(const Request& r) {
        Numbers n(r);
        const int id = n.whole_or("id", 0);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!n.all().ok() || !known(id)) return answer_flag("set_program_id_start", "start_state", false);
            running_id_ = id;
            run_end_ = Clock::now() + std::chrono::milliseconds(config_.run_ms);
        }
        Json notice = reply_object("program_run_finish");
        cJSON_AddNumberToObject(notice.get(), "finish_id", id);
        // Scheduled before the acceptance is returned; its delay of run_ms is what places it at
        // the end of the run. The lock is already released here.
        sim_.send(r.connection, answer_after(Millis(config_.run_ms), json_text(notice.get())));
        return answer_flag("set_program_id_start", "start_state", true);
    }

    Reply run_state() {
        Json o = reply_object("get_program_run_state");
        std::lock_guard<std::mutex> lock(mutex_);
        // No timer clears running_id_; the run ends when the clock reaches run_end_. With run_ms
        // 300, a query at 299 ms reports 1 and one at 300 ms reports 0, with edit_id still naming
        // the last program started, or 0 if none was.
        if (running_id_ == 0 || Clock::now() >= run_end_) {
            cJSON_AddNumberToObject(o.get(), "run_state", 0);
            cJSON_AddNumberToObject(o.get(), "edit_id", running_id_);
            return answer_json(o);
        }
        cJSON_AddNumberToObject(o.get(), "run_state", 1);
        cJSON_AddNumberToObject(o.get(), "id", running_id_);
        // The plan, loop, step and speed figures are fixed; only the id depends on the program.
        cJSON_AddNumberToObject(o.get(), "plan_num", 1);
        const int loops[] = {1};
        cJSON_AddItemToObject(o.get(), "loop_num", cJSON_CreateIntArray(loops, 1));
        cJSON_AddItemToObject(o.get(), "loop_cont", cJSON_CreateIntArray(loops, 1));
        cJSON_AddNumberToObject(o.get(), "step_mode", 0);
        cJSON_AddNumberToObject(o.get(), "plan_speed", 100);
        return answer_json(o);
    }

    Reply erase(const Request& r) {
        Numbers n(r);
        const int id = n.whole_or("id", 0);
        if (!n.ok()) return answer_flag("delete_program_trajectory", "delete_state", false);
        std::lock_guard<std::mutex> lock(mutex_);
        // The count of removed entries is the answer: an unknown id removes none and yields false.
        const auto erased = std::erase_if(programs_, [&](const SimProgram& p) { return p.id == id; });
        return answer_flag("delete_program_trajectory", "delete_state", erased > 0);
    }

    Reply update(const Request& r) {
        Numbers n(r);
        const int id = n.whole_or("id", 0);
        const cJSON* speed = r.member("plan_speed");
        // The result is discarded on purpose: the call makes n record whether plan_speed is a
        // usable number before the loop tests n.ok(). The real fallback, the program's own speed,
        // is known only once the program is found.
        n.whole_or(speed, 0);
        std::lock_guard<std::mutex> lock(mutex_);
        for (SimProgram& p : programs_) {
            if (p.id != id || !n.ok()) continue;
            p.name = text_member(r, "project_name");
            p.speed = n.whole_or(speed, p.speed);
            return answer_flag("update_program_trajectory", "update_state", true);
        }
        return answer_flag("update_program_trajectory", "update_state", false);
    }

    // An id of 0 clears the default and needs no stored program; any other must be known.
    bool set_default(int id) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id != 0 && !known(id)) return false;
        default_id_ = id;
        return true;
    }

    Reply get_default() {
        Json o = reply_object("get_default_run_program");
        std::lock_guard<std::mutex> lock(mutex_);
        cJSON_AddNumberToObject(o.get(), "id", default_id_);
        return answer_json(o);
    }

    Reply update_software(const Request& r) {
        Numbers n(r);
        const int size = n.whole_or("file_size", 0);
        // Unlike a program upload, a size of 0 is refused here. The refusal and the acceptance are
        // named "run_update_software", not after the command registered in install().
        if (size <= 0 || !n.all().ok() || text_member(r, "update_name").empty())
            return answer_flag("run_update_software", "update_state", false);
        auto self = shared_from_this();
        // The callback holds self so the store outlives the wait for the body. The content is not
        // examined: a complete body gets a true verdict and replaces the one kept before.
        sim_.expect_body(r.connection, static_cast<std::size_t>(size), [self](std::string body) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->update_body_ = std::move(body);
            return verdict(true);
        });
        return answer_flag("run_update_software", "update_state", true);
    }

    Reply save_trajectory(const Request&) const { return drag_teach_save(config_.save_points, Millis(5)); }

    SimController& sim_;
    ProgramStoreConfig config_;
    // Guards the members below it. sim_ and config_ are set once in the constructor and are read
    // without it.
    mutable std::mutex mutex_;
    std::vector<SimProgram> programs_;
    int last_id_ = 0;
    int running_id_ = 0;
    Clock::time_point run_end_{};
    int default_id_ = 0;
    std::string update_body_;
};

// Second-generation settings: the run mode is kept, automatic joint limits refused, the others accepted.
void install_second_generation(SimController& sim) {
    // Shared by the two handlers below; a single integer needs no mutex, so an atomic is enough.
    auto run_mode = std::make_shared<std::atomic<int>>(1);
    // No automatic joint limits are modelled: refused, so the planner's limits stay as set.
    sim.on("auto_set_joint_limit", answer_flag("auto_set_joint_limit", "limit_mode", false));
    sim.on("set_arm_run_mode", [run_mode](const Request& r) {
        Numbers n(r);
        // A request without a mode falls back to the current one, so it stores the same value
        // again and is answered true.
        const int mode = n.whole_or("mode", run_mode->load());
        if (n.ok()) run_mode->store(mode);
        return answer_flag("set_arm_run_mode", "mode", n.ok());
    });
    sim.on("get_arm_run_mode", [run_mode](const Request&) {
        return JsonReply("command", "get_arm_run_mode").number("mode", run_mode->load()).reply();
    });
    sim.on("online_next", [](const Request& r) { return answer_held(r, "state"); });
    sim.on("set_lift_version", [](const Request& r) { return answer_held(r, "lift_version"); });
    sim.on("set_sale_version", [](const Request& r) { return answer_held(r, "sale_version"); });
    sim.on("get_tool_hardware_version", answer("{\"command\":\"get_tool_hardware_version\",\"version\":2}"));
}

}  // namespace

// Used for both the sent lines and the expected file, so the two match byte for byte. A first of 7
// gives {"point":[7,0,0,0,0,0]}.
std::string drag_teach_point(int first) { return "{\"point\":[" + std::to_string(first) + ",0,0,0,0,0]}"; }

// Each line ends in a newline, the last included: count 2 and first 5 give the points 5 and 6 on
// two lines. A count of 0 gives an empty string.
std::string drag_teach_file(int count, int first) {
    std::string text;
    for (int i = 0; i < count; ++i) text += drag_teach_point(first + i) + "\n";
    return text;
}

Reply drag_teach_save(int count, Millis gap, int first, Millis after) {
    Json o = reply_object("save_trajectory");
    cJSON_AddBoolToObject(o.get(), "save_state", true);
    cJSON_AddNumberToObject(o.get(), "total_num", count);
    Reply r = answer_after(after, json_text(o.get()));
    // The gap precedes each point, the first one too, so the points never arrive together with the
    // announcement unless gap is zero.
    for (int i = 0; i < count; ++i) r = r + answer_after(gap, drag_teach_point(first + i));
    return r;
}

// The handlers keep their own references, so the caller may drop the returned pointer; it serves
// to inspect the store or add programs directly. sim must outlive the store, which holds it by
// reference.
std::shared_ptr<ProgramStore> install_program_store(SimController& sim, ProgramStoreConfig config) {
    auto store = std::make_shared<Store>(sim, config);
    store->install();
    install_second_generation(sim);
    return store;
}

}  // namespace nq::sim
