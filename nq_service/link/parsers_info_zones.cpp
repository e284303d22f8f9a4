// Safety zones (electronic fences, virtual walls) and the tool envelope.
#include "link/parsers_struct_reader.h"
#include "nq_parsers_struct.h"
#include "nq_status.h"

using nq::kParseMissing;
using nq::kParseOk;
using nq::kParseWrongType;
using nq::Status;
using nq::with_reply;
using nq::parse::Reader;

namespace {

// Reads zone geometry and tool spheres, converting lengths from thousandths. Each ZoneField ties a
// JSON key to a member of ElectronicFenceConfig, and the tables of these pairs describe a box,
// three points and a sphere. The parsers store form first; zone_values then uses it to pick the
// table that read_fields walks. The single-zone, given-zone and list parsers share this path,
// while the tool envelope reads its spheres directly.
struct ZoneField {
    const char* key;
    float ElectronicFenceConfig::*field;
};

using Z = ElectronicFenceConfig;
constexpr ZoneField box_fields[] = {
    {"x_min_limit", &Z::x_min_limit}, {"x_max_limit", &Z::x_max_limit}, {"y_min_limit", &Z::y_min_limit},
    {"y_max_limit", &Z::y_max_limit}, {"z_min_limit", &Z::z_min_limit}, {"z_max_limit", &Z::z_max_limit},
};
constexpr ZoneField point_fields[] = {
    {"x1", &Z::x1}, {"y1", &Z::y1}, {"z1", &Z::z1}, {"x2", &Z::x2}, {"y2", &Z::y2},
    {"z2", &Z::z2}, {"x3", &Z::x3}, {"y3", &Z::y3}, {"z3", &Z::z3},
};
constexpr ZoneField sphere_fields[] = {{"x", &Z::x}, {"y", &Z::y}, {"z", &Z::z}, {"radius", &Z::radius}};

// N comes from the table, so a row added there is read without a change here. f.field selects the
// member of *out to fill: {"x_min_limit", 250} stores 0.25 in out->x_min_limit.
template <std::size_t N>
void read_fields(Reader& r, const ZoneField (&fields)[N], Z* out) {
    for (const ZoneField& f : fields) r.milli(f.key, &(out->*f.field));
}

// The geometry of out->form; other forms read nothing.
void zone_values(Reader& r, Z* out) {
    // After a failed read, out->form may be an old or unset value, so it must not choose a table.
    if (!r.ok()) return;
    if (out->form == 1) {
        read_fields(r, box_fields, out);
    } else if (out->form == 2) {
        read_fields(r, point_fields, out);
    } else if (out->form == 3) {
        read_fields(r, sphere_fields, out);
    }
}

}  // namespace

int Parser_Get_Electronic_Fence_Enable(char* line, uint8_t* enable_state, int* in_out_side, int* effective_region) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        int enable = 0;
        // flag stores through an int pointer, so the value is narrowed to uint8_t here, and only
        // once the read has succeeded.
        if (r.flag("enable_state", &enable).ok()) *enable_state = static_cast<uint8_t>(enable);
        return r.integer("effective_region", effective_region).integer("in_out_side", in_out_side).status();
    });
}

int Parser_Get_Electronic_Fence_Config(char* line, Z* out) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        // Every form is read: a sphere or three-point zone must not come back
        // as zeros with success.
        r.integer("form", &out->form);
        // Needs the form stored just above. A form outside 1 to 3 returns success with no geometry
        // written.
        zone_values(r, out);
        return r.status();
    });
}

int Parser_Given_Electronic_Fence_Config(char* line, Z* out) {
    return with_reply(line, [&](const cJSON* root) {
        // A given_state member takes the place of the zone: false means refused, and another
        // value, true included, is a wrong type. Zone members are read only when it is absent.
        if (const cJSON* state = nq::member(root, "given_state"))
            return cJSON_IsFalse(state) ? nq::kParseRefused : kParseWrongType;
        Reader r(root);
        r.integer("form", &out->form).text("form_name", out->form_name);
        zone_values(r, out);
        return r.status();
    });
}

int Parser_Get_Electronic_Fence_List_Info(char* line, Z* list, int* count) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        const cJSON* zones = r.array("info_list");
        if (zones == nullptr) return r.status();
        *count = nq::stored_count(zones, NQ_FENCE_LIST_CAPACITY);
        // The count is already set at this point, so a bad entry does not lower it: on an error it
        // is not the number of good entries.
        return nq::read_entries(zones, NQ_FENCE_LIST_CAPACITY, [&](const cJSON* e, int i) {
            Reader entry(e);
            // form has to be stored before zone_values, which reads it from the same list slot.
            entry.text("form_name", list[i].form_name).integer("form", &list[i].form);
            zone_values(entry, &list[i]);
            return entry.status();
        });
    });
}

int Parser_Get_Tool_Envelope(char* line, ToolEnvelopeList* out) {
    return with_reply(line, [&](const cJSON* root) {
        // cJSON_IsFalse is false for null, so a reply without get_state goes on to be parsed.
        if (cJSON_IsFalse(nq::member(root, "get_state"))) return nq::kParseRefused;
        Reader r(root);
        if (Status status = r.text("tool_name", out->tool_name).status()) return status;
        const cJSON* spheres = nq::member(root, "list");
        // Reader::array would report a "list" of another kind as kParseWrongType; here it gives
        // the same status as an absent one.
        if (!cJSON_IsArray(spheres)) return kParseMissing;
        out->count = nq::stored_count(spheres, NQ_ENVELOPE_CAPACITY);
        return nq::read_entries(spheres, NQ_ENVELOPE_CAPACITY, [&](const cJSON* e, int i) {
            ToolEnvelope& sphere = out->list[i];
            return Reader(e)
                .text("name", sphere.name)
                .milli("radius", &sphere.radius)
                .milli("x", &sphere.x)
                .milli("y", &sphere.y)
                .milli("z", &sphere.z)
                .status();
        });
    });
}
