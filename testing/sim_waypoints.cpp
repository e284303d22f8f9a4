/*
 * Keeps global waypoints in a vector in the order they were added and answers five request words
 * from it. The handlers own the store together with the caller, so it lives as long as either
 * needs it. One mutex covers the vector: each change looks up the name and writes under a single
 * hold, and names() may be called while requests are served.
 */
#include "sim_waypoints.h"

#include <algorithm>
#include <mutex>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

struct Stored {
    std::string name;
    // Holds a copy of the whole request, command word included; describe picks out the five keys
    // that are sent back.
    Json members{nullptr, cJSON_Delete};  // joint, pose, work_frame, tool_frame, time as sent
};

class Store : public WaypointStore, public std::enable_shared_from_this<Store> {
public:
    explicit Store(int joints) : joints_(joints) {}

    std::vector<std::string> names() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const Stored& s : points_) out.push_back(s.name);
        return out;
    }

    void install(SimController& sim) {
        // Needs the store to be owned by a shared_ptr already, so this cannot run from the
        // constructor.
        auto self = shared_from_this();
        sim.on("add_global_waypoint", [self](const Request& r) { return self->put(r, false); });
        sim.on("update_global_waypoint", [self](const Request& r) { return self->put(r, true); });
        sim.on("delete_global_waypoint", [self](const Request& r) { return self->erase(r); });
        sim.on("given_global_waypoint", [self](const Request& r) { return self->given(r); });
        sim.on("get_global_waypoints_list", [self](const Request& r) { return self->page(r); });
    }

private:
    // Call with mutex_ held, and drop the iterator before releasing it.
    std::vector<Stored>::iterator find(const std::string& name) {
        return std::find_if(points_.begin(), points_.end(), [&](const Stored& s) { return s.name == name; });
    }

    // The stored waypoint as a list element or a reply body.
    void describe(const Stored& s, cJSON* into) const {
        cJSON_AddStringToObject(into, "point_name", s.name.c_str());
        for (const char* key : {"joint", "pose", "work_frame", "tool_frame", "time"}) {
            const cJSON* v = cJSON_GetObjectItemCaseSensitive(s.members.get(), key);
            // A key that was not sent comes back as null, so every description has the same
            // members. The copy is needed because into takes ownership.
            cJSON_AddItemToObject(into, key, v ? cJSON_Duplicate(v, 1) : cJSON_CreateNull());
        }
    }

    Reply put(const Request& r, bool update) {
        const char* word = update ? "update_global_waypoint" : "add_global_waypoint";
        const char* state = update ? "update_state" : "add_state";
        const std::string name = text_member(r, "point_name");
        const cJSON* joint = r.member("joint");
        // With six joints, a "joint" array of five values is refused. This reads only the request
        // and joints_, which never changes, so it runs before the lock.
        const bool shaped = cJSON_IsArray(joint) && cJSON_GetArraySize(joint) == joints_ &&
                            cJSON_GetArraySize(r.member("pose")) == 6 && Numbers(r).all().ok();
        std::lock_guard<std::mutex> lock(mutex_);
        auto at = find(name);
        // One comparison covers both commands: an add is refused when the name is found (true !=
        // false), an update when it is not (false != true).
        if (name.empty() || !shaped || (at != points_.end()) != update) return answer_flag(word, state, false);
        Stored s{name, Json(cJSON_Duplicate(r.json.get(), 1), cJSON_Delete)};
        // An update overwrites in place, so the waypoint keeps its place in names() and in the
        // pages.
        if (update)
            *at = std::move(s);
        else
            points_.push_back(std::move(s));
        return answer_flag(word, state, true);
    }

    Reply erase(const Request& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto at = find(text_member(r, "point_name"));
        const bool found = at != points_.end();
        if (found) points_.erase(at);
        return answer_flag("delete_global_waypoint", "delete_state", found);
    }

    Reply given(const Request& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto at = find(text_member(r, "point_name"));
        if (at == points_.end()) return answer_flag("given_global_waypoint", "given_state", false);
        Json o = reply_object("given_global_waypoint");
        describe(*at, o.get());
        return answer_json(o);
    }

    Reply page(const Request& r) {
        Numbers n(r);
        const int page = std::max(1, n.whole_or("page_num", 1));
        // Out-of-range values are pulled in, not refused: page 0 becomes 1 and a size of 5000
        // becomes 1000. The lower bound also keeps the division below away from zero.
        const int size = std::clamp(n.whole_or("page_size", 10), 1, 1000);
        if (!n.ok()) return answer_flag("get_global_waypoints_list", "get_state", false);
        const std::string filter = text_member(r, "vague_search");
        Json o = reply_object("get_global_waypoints_list");
        cJSON* items = cJSON_CreateArray();
        int total = 0;
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Stored& s : points_) {
            // An empty filter is found in every name, so it lists all waypoints.
            if (s.name.find(filter) == std::string::npos) continue;
            // Counts every match, on this page or not, because the reply gives the full total. For
            // page 2 of size 10, matches 10 to 19 divide to 1 and are kept.
            if (total++ / size != page - 1) continue;
            cJSON* e = cJSON_CreateObject();
            describe(s, e);
            cJSON_AddItemToArray(items, e);
        }
        cJSON_AddNumberToObject(o.get(), "total_size", total);
        cJSON_AddItemToObject(o.get(), "list", items);
        return answer_json(o);
    }

    int joints_;
    mutable std::mutex mutex_;
    std::vector<Stored> points_;
};

}  // namespace

std::shared_ptr<WaypointStore> install_waypoint_store(SimController& sim, int joints) {
    // Shared ownership has to exist before install, which calls shared_from_this.
    auto store = std::make_shared<Store>(joints);
    store->install(sim);
    return store;
}

}  // namespace nq::sim
