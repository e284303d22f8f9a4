/*
 * Answers the safety-zone requests of a simulated controller from one shared Zones record. Every
 * handler holds that record through a shared pointer and locks its mutex before touching it, so a
 * query sees a change whole or not at all. Zones and envelopes are stored as copies of a request's
 * members without the command word, and a query sends them back behind its own command word. Where
 * a handler checks a request's numbers, it does so before it stores anything, so a refused request
 * leaves the state as it was.
 */
#include "sim_safety_zones.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

// Zones are kept and handed out again, so their members are held shared.
using StoredJson = std::shared_ptr<cJSON>;

// The deleter frees the whole tree once the last holder lets go, so no path below calls
// cJSON_Delete itself.
StoredJson own(cJSON* j) { return StoredJson(j, cJSON_Delete); }

// The request's members without "command" (and without skip, when given).
StoredJson members(const Request& r, const char* skip = nullptr) {
    // A request without JSON gives an empty object, not null, so callers can use the result at
    // once. The members are copied because the request keeps its own tree.
    StoredJson out = own(cJSON_CreateObject());
    for (const cJSON* m = r.json ? r.json->child : nullptr; m; m = m->next)
        if (std::string(m->string) != "command" && !(skip && std::string(m->string) == skip))
            cJSON_AddItemToObject(out.get(), m->string, cJSON_Duplicate(m, true));
    return out;
}

// A missing key and a value that is not a string both give an empty string, so callers need no
// null test.
std::string text(const cJSON* j, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(j, key);
    return cJSON_IsString(v) ? v->valuestring : std::string();
}

// {"command": word, the members of body...}
Reply reply(const std::string& word, const StoredJson& body) {
    // The command word goes in first so that it leads the printed text. The body's members are
    // duplicated because a cJSON item belongs to one parent, and the body is often the stored zone
    // itself.
    StoredJson out = own(cJSON_CreateObject());
    cJSON_AddStringToObject(out.get(), "command", word.c_str());
    for (const cJSON* m = body ? body->child : nullptr; m; m = m->next)
        cJSON_AddItemToObject(out.get(), m->string, cJSON_Duplicate(m, true));
    const std::string printed = json_text(out.get());
    return answer(printed.empty() ? "{}" : printed);
}

struct Switch {
    bool enable = false;
    int in_out_side = 0;
    int effective_region = 0;
};

// The mutex guards every other member. Handlers take it themselves; the helpers that work on the
// record, such as find, expect it to be held already.
struct Zones {
    std::mutex mutex;
    StoredJson fence =
        own(cJSON_Parse("{\"form\":1,\"x_min_limit\":0,\"x_max_limit\":0,\"y_min_limit\":0,"
                        "\"y_max_limit\":0,\"z_min_limit\":0,\"z_max_limit\":0}"));
    // Both start out pointing at the same tree, which needs fence declared before wall. The
    // sharing does no harm because a set replaces the pointer and never edits the tree behind it.
    StoredJson wall = fence;
    std::vector<std::pair<std::string, StoredJson>> named;  // in the order added
    std::map<std::string, StoredJson> envelopes;            // tool name -> its "list"
    Switch fence_switch, wall_switch;
    bool self_collision = false;

    // Scans from the front, since the vector keeps the order of adding for the lists. The iterator
    // holds only until the vector changes, so use it under the same lock.
    std::vector<std::pair<std::string, StoredJson>>::iterator find(const std::string& name) {
        for (auto it = named.begin(); it != named.end(); ++it)
            if (it->first == name) return it;
        return named.end();
    }
};

// The member pointer picks the fence or the wall switch, so one pair of handlers serves both. They
// capture it by value, as they outlive this call.
void install_switch(SimController& sim, const std::shared_ptr<Zones>& z, Switch Zones::*which, const char* set_word,
                    const char* get_word) {
    sim.on(set_word, [z, which](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        Switch& s = z.get()->*which;
        Numbers n(r);
        // The current values serve as defaults: a request that leaves out "in_out_side" keeps the
        // side set before.
        const int side = n.whole_or("in_out_side", s.in_out_side);
        const int region = n.whole_or("effective_region", s.effective_region);
        // Both numbers wait in locals until this check has passed, so a refusal changes none of
        // the three fields.
        if (!n.all().ok()) return answer_flag(r.command, "set_state", false);
        // Anything but a JSON true switches it off, the number 1 included.
        s.enable = cJSON_IsTrue(r.member("set_enable"));
        s.in_out_side = side;
        s.effective_region = region;
        return answer_flag(r.command, "set_state", true);
    });
    sim.on(get_word, [z, which](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        const Switch& s = z.get()->*which;
        return answer("{\"command\":\"" + r.command + "\",\"enable_state\":" + (s.enable ? "true" : "false") +
                      ",\"in_out_side\":" + std::to_string(s.in_out_side) +
                      ",\"effective_region\":" + std::to_string(s.effective_region) + "}");
    });
}

// A set replaces the whole configuration and merges nothing: a limit left out of the new request
// is gone from the next query, not kept from the old one.
void install_current(SimController& sim, const std::shared_ptr<Zones>& z, StoredJson Zones::*which,
                     const char* set_word, const char* get_word) {
    sim.on(set_word, [z, which](const Request& r) {
        // Reads only the request, so it can run before the lock is taken.
        if (!Numbers(r).all().ok()) return answer_flag(r.command, "set_config", false);
        std::lock_guard<std::mutex> lock(z->mutex);
        z.get()->*which = members(r);
        return answer_flag(r.command, "set_config", true);
    });
    sim.on(get_word, [z, which](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        return reply(r.command, z.get()->*which);
    });
}

}  // namespace

void install_safety_zones(SimController& sim) {
    // The local pointer ends with this function; the copies captured by the handlers keep the
    // record alive.
    auto z = std::make_shared<Zones>();
    install_switch(sim, z, &Zones::fence_switch, "set_electronic_fence_enable", "get_electronic_fence_enable");
    install_switch(sim, z, &Zones::wall_switch, "set_virtual_wall_enable", "get_virtual_wall_enable");
    install_current(sim, z, &Zones::fence, "set_electronic_fence_config", "get_electronic_fence_config");
    install_current(sim, z, &Zones::wall, "set_virtual_wall_config", "get_virtual_wall_config");

    sim.on("add_electronic_fence_config", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        StoredJson zone = members(r);
        const std::string name = text(zone.get(), "form_name");
        // The search and the insertion share one lock, so two adds of the same name cannot both
        // succeed. The name also stays among the zone's members, which is how the info list shows
        // it.
        const bool ok = Numbers(r).all().ok() && z->find(name) == z->named.end();
        if (ok) z->named.emplace_back(name, zone);
        return answer_flag(r.command, "add_config", ok);
    });
    sim.on("update_electronic_fence_config", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        StoredJson zone = members(r);
        // The end iterator stands for both refusals, bad numbers and an unknown name, so one test
        // decides the change and the answer. Assigning in place keeps the zone's position in the
        // lists.
        auto it = Numbers(r).all().ok() ? z->find(text(zone.get(), "form_name")) : z->named.end();
        if (it != z->named.end()) it->second = zone;
        return answer_flag(r.command, "update_config", it != z->named.end());
    });
    sim.on("delete_electronic_fence_config", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        auto it = z->find(text(r.json.get(), "form_name"));
        // Taken before the erase, which makes the iterator invalid.
        const bool ok = it != z->named.end();
        if (ok) z->named.erase(it);
        return answer_flag(r.command, "delete_config", ok);
    });
    sim.on("given_electronic_fence_config", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        auto it = z->find(text(r.json.get(), "form_name"));
        // A found zone is answered with its members and no "given_state"; that flag is sent only
        // with a refusal.
        return it == z->named.end() ? answer_flag(r.command, "given_state", false) : reply(r.command, it->second);
    });
    sim.on("get_electronic_fence_list_names", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        StoredJson body = own(cJSON_CreateObject());
        // The array belongs to body, and names merely points into it.
        cJSON* names = cJSON_AddArrayToObject(body.get(), "name_list");
        for (const auto& [name, zone] : z->named) cJSON_AddItemToArray(names, cJSON_CreateString(name.c_str()));
        return reply(r.command, body);
    });
    sim.on("get_electronic_fence_list_infos", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        StoredJson body = own(cJSON_CreateObject());
        cJSON* list = cJSON_AddArrayToObject(body.get(), "info_list");
        // The list takes ownership of what it is given, so it gets a copy; adding the stored tree
        // would free it twice.
        for (const auto& [name, zone] : z->named) cJSON_AddItemToArray(list, cJSON_Duplicate(zone.get(), true));
        return reply(r.command, body);
    });

    sim.on("set_self_collision_enable", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        z->self_collision = cJSON_IsTrue(r.member("set_enable"));
        return answer_flag(r.command, "set_state", true);
    });
    sim.on("get_self_collision_enable", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        return answer_flag(r.command, "enable_state", z->self_collision);
    });

    sim.on("set_tool_envelope", [z](const Request& r) {
        if (!Numbers(r).all().ok()) return answer_flag(r.command, "set_state", false);
        std::lock_guard<std::mutex> lock(z->mutex);
        // Sets the tool's envelope whether or not it had one. The name is left out of the stored
        // members because it is the map key, and the query adds it back.
        z->envelopes[text(r.json.get(), "tool_name")] = members(r, "tool_name");
        return answer_flag(r.command, "set_state", true);
    });
    sim.on("get_tool_envelope", [z](const Request& r) {
        std::lock_guard<std::mutex> lock(z->mutex);
        const std::string tool = text(r.json.get(), "tool_name");
        auto it = z->envelopes.find(tool);
        // Works on a copy because the name is added to it next, which must not reach the stored
        // envelope. For an unknown tool "x" the answer is
        // {"command":"get_tool_envelope","list":[],"tool_name":"x"}.
        StoredJson body =
            own(it != z->envelopes.end() ? cJSON_Duplicate(it->second.get(), true) : cJSON_Parse("{\"list\":[]}"));
        cJSON_AddStringToObject(body.get(), "tool_name", tool.c_str());
        return reply(r.command, body);
    });
}

}  // namespace nq::sim
