// Algo_Robot_Description and its names: checks the request, then writes the
// whole text or nothing.
#include <climits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kinematics/description/geometry.h"
#include "kinematics/description/urdf_text.h"
#include "kinematics/description/xml_char.h"
#include "nq_description.h"

namespace {

using nq::description::HardwareParam;

// The RobotType enum names without "ROBOT_TYPE_", indexed by type; null: never loadable.
constexpr const char* kModelNames[] = {"nq41",  "nq51", nullptr, "28",    "28_second",
                                       "zev41", "27",   "57",    "zev28", "generic_7"};
constexpr const char* kSensorNames[] = {"t", "pg", "4h"};  // indexed by SensorType
constexpr int kModels = sizeof kModelNames / sizeof *kModelNames;
constexpr int kSensors = sizeof kSensorNames / sizeof *kSensorNames;

// "<model>_<sensor>" for every pair the tables load; built once.
struct NameTable {
    std::string name[kModels][kSensors];
    NameTable() {
        nq::description::ArmGeometry arm;
        for (int t = 0; t < kModels; ++t)
            for (int s = 0; s < kSensors; ++s)
                if (kModelNames[t] && nq::description::arm_geometry(t, s, arm).ok())
                    name[t][s] = std::string(kModelNames[t]) + "_" + kSensorNames[s];
    }
};

const char* name_of(int type, int sensor) {
    static const NameTable table;
    if (type < 0 || type >= kModels || sensor < 0 || sensor >= kSensors) return nullptr;
    const std::string& n = table.name[type][sensor];
    return n.empty() ? nullptr : n.c_str();
}

// 1 for a letter, digit or '_', else 0; without branches, so that the compiler
// checks a long prefix many bytes at a time.
unsigned char name_byte(unsigned char c) {
    const unsigned char letter = static_cast<unsigned char>((c | 0x20) - 'a') < 26;
    const unsigned char digit = static_cast<unsigned char>(c - '0') < 10;
    return letter | digit | (c == '_');
}

bool name_char(char c) { return name_byte(static_cast<unsigned char>(c)); }

// A frame name part: letters, digits, '_' and '/', never '/' first (tf2 refuses
// frame names that start with it). Checked in blocks of a fixed size: the length
// alone of a text with a long prefix costs little more than this check.
bool valid_prefix(std::string_view p) {
    if (!p.empty() && p.front() == '/') return false;
    constexpr size_t kBlock = 64;
    const auto* bytes = reinterpret_cast<const unsigned char*>(p.data());
    size_t i = 0;
    for (; i + kBlock <= p.size(); i += kBlock) {
        unsigned char all = 1;
        for (size_t k = 0; k < kBlock; ++k) all &= name_byte(bytes[i + k]) | (bytes[i + k] == '/');
        if (!all) return false;
    }
    for (; i < p.size(); ++i)
        if (!(name_byte(bytes[i]) | (bytes[i] == '/'))) return false;
    return true;
}

// Lines "name=value" separated by '\n' (empty lines skipped): a name of
// letters, digits and '_', given once; a value of UTF-8 XML characters without
// control characters (an XML parser would refuse the file or change the value).
bool parse_params(std::string_view text, std::vector<HardwareParam>& out) {
    std::unordered_set<std::string_view> names;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == 0 || eq == std::string_view::npos) return false;
        HardwareParam p{line.substr(0, eq), line.substr(eq + 1)};
        for (char c : p.name)
            if (!name_char(c)) return false;
        for (char c : p.value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
        if (!nq::description::xml_characters(p.value) || !names.insert(p.name).second) return false;
        out.push_back(p);
    }
    return true;
}

}  // namespace

const char* Algo_Robot_Description_Name(RobotType type, SensorType sensor) { return name_of(type, sensor); }

int Algo_Robot_Description(RobotType type, SensorType sensor, const char* prefix, const char* hardware_params,
                           char* urdf, int size, int* length) {
    if (urdf && size > 0) urdf[0] = '\0';
    if (!urdf || !length) return NQ_ERR_ARGUMENT;
    const char* name = name_of(type, sensor);
    nq::description::ArmGeometry arm;
    if (!name || !nq::description::arm_geometry(type, sensor, arm).ok()) return NQ_ERR_UNSUPPORTED;
    const std::string_view pre = prefix ? prefix : "";
    if (!valid_prefix(pre)) return NQ_ERR_LOCAL_CHECK;
    std::vector<HardwareParam> params;
    const bool with_hardware = hardware_params && *hardware_params;
    if (with_hardware && !parse_params(hardware_params, params)) return NQ_ERR_LOCAL_CHECK;

    const std::vector<HardwareParam>* hardware = with_hardware ? &params : nullptr;
    // The length and its NUL must fit an int (the caller's size): a longer text is never built.
    const size_t needed = nq::description::urdf_length(arm, name, pre, hardware);
    if (needed >= static_cast<size_t>(INT_MAX)) return NQ_ERR_LOCAL_CHECK;
    *length = static_cast<int>(needed);
    // Asking for the length alone builds nothing: a long prefix repeats in every name.
    if (size < 0 || needed >= static_cast<size_t>(size)) return NQ_ERR_REPLY_LENGTH;
    nq::description::urdf_write(arm, name, pre, hardware, urdf);
    urdf[needed] = '\0';
    return NQ_OK;
}
