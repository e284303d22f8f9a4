// nq_urdf: the library's URDF of an arm model on standard output, or every
// model's into a folder, as the package installs them.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nq_description.h"
#include "nq_description/gripper.hpp"

namespace {

constexpr const char* kUsage =
    "usage: nq_urdf --model <name> [--sensor t|pg|4h] [--prefix P] [--param name=value ...] [--gripper "
    "[--gripper-travel <m>]] [--hand] [--lift] | nq_urdf --all <dir> | nq_urdf --help";
// The dexterous hand's and the lift's state, as the arm's push carries them: gpio blocks of state
// interfaces in the <ros2_control> block, one per finger where the hand has six values.
std::string hand_gpio(const std::string& prefix) {
    std::string g = "    <gpio name=\"" + prefix + "hand\">\n";
    for (const char* value : {"position", "angle", "force", "state"})
        for (int finger = 1; finger <= 6; ++finger)
            g += "      <state_interface name=\"" + std::string(value) + "_" + std::to_string(finger) + "\"/>\n";
    return g + "      <state_interface name=\"error\"/>\n    </gpio>\n";
}

std::string lift_gpio(const std::string& prefix) {
    std::string g = "    <gpio name=\"" + prefix + "lift\">\n";
    for (const char* value : {"height", "position", "current", "error", "enabled"})
        g += "      <state_interface name=\"" + std::string(value) + "\"/>\n";
    return g + "    </gpio>\n";
}

// Wider than any type and sensor number the library has: the library says which have a description.
constexpr int kTypeScan = 64;
constexpr int kSensorScan = 8;

struct Pair {
    int type, sensor;
    std::string name;
};

std::vector<Pair> all_pairs() {
    std::vector<Pair> pairs;
    for (int t = 0; t < kTypeScan; ++t)
        for (int s = 0; s < kSensorScan; ++s)
            if (const char* n = Algo_Robot_Description_Name(t, s)) pairs.push_back({t, s, n});
    return pairs;
}

// The bytes of one printable character at the start of s (well-formed UTF-8,
// not C0, DEL or C1), or 0.
size_t printable_length(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
    const size_t extra = lead >= 0xc2 && lead < 0xe0   ? 1
                         : lead >= 0xe0 && lead < 0xf0 ? 2
                         : lead >= 0xf0 && lead < 0xf5 ? 3
                                                       : 0;
    if (extra == 0 || s.size() <= extra) return 0;
    char32_t c = lead & (0x3fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(s[k]);
        if ((next & 0xc0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3fu);
    }
    static constexpr char32_t kShortest[] = {0, 0xa0, 0x800, 0x10000};  // 0x80..0x9f: C1
    return c < kShortest[extra] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff ? 0 : extra + 1;
}

// One line on stderr. A terminal acts on control characters, C1 ones too, and
// some read a lone byte such as 0x9b as one: any byte that is not part of a
// printable character is shown as \xNN.
int refuse(const std::string& line) {
    std::string shown;
    for (size_t i = 0; i < line.size();) {
        if (const size_t n = printable_length(std::string_view(line).substr(i))) {
            shown.append(line, i, n);
            i += n;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(line[i++]));
        shown += escape;
    }
    std::fprintf(stderr, "nq_urdf: %s\n", shown.c_str());
    return 1;
}

// The whole text, or nullopt with the library's status in `status`.
std::optional<std::string> describe(const Pair& p, const char* prefix, const char* params, int& status) {
    int length = 0;
    char probe[1];
    status = Algo_Robot_Description(p.type, p.sensor, prefix, params, probe, sizeof probe, &length);
    // Only "too small" tells the length; one its NUL would take past an int is never sized.
    if (status != 10 || length < 0 || length == INT_MAX) return std::nullopt;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    status = Algo_Robot_Description(p.type, p.sensor, prefix, params, text.data(), length + 1, &length);
    if (status != 0) return std::nullopt;
    text.resize(static_cast<size_t>(length));
    return text;
}

// All files or none: they are written into a folder of their own inside dir,
// then renamed into place once every one is whole.
int write_all(const std::string& dir) {
    namespace fs = std::filesystem;
    const std::string option = "--all " + dir + ": ";
    std::vector<std::pair<std::string, std::string>> files;
    for (const Pair& p : all_pairs()) {
        int status = 0;
        const auto text = describe(p, nullptr, nullptr, status);
        if (!text) return refuse(option + "the library refused " + p.name + " (status " + std::to_string(status) + ")");
        files.emplace_back(p.name + ".urdf", *text);
    }
    std::error_code ec;
    const fs::file_status where = fs::status(dir, ec);
    bool made = false;
    if (fs::exists(where)) {
        if (!fs::is_directory(where)) return refuse(option + "not a folder");
        // A rename cannot replace a folder: found now, before anything is written.
        for (const auto& [name, text] : files)
            if (fs::is_directory(fs::symlink_status(dir + "/" + name, ec)))
                return refuse(option + name + " there is a folder");
    } else {
        made = fs::create_directories(dir, ec);
        if (ec) return refuse(option + "cannot make the folder: " + ec.message());
    }
    std::string staging = dir + "/.nq_urdf.XXXXXX";
    std::string why;
    if (!mkdtemp(staging.data())) {
        why = std::string("cannot write there: ") + std::strerror(errno);
    } else {
        for (const auto& [name, text] : files) {
            std::ofstream out(staging + "/" + name, std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            if (!out) {
                why = "cannot write " + name + ": " + std::strerror(errno);
                break;
            }
        }
        for (size_t i = 0; why.empty() && i < files.size(); ++i) {
            const std::string from = staging + "/" + files[i].first, to = dir + "/" + files[i].first;
            if (std::rename(from.c_str(), to.c_str()) != 0) why = "cannot rename " + to + ": " + std::strerror(errno);
        }
        fs::remove_all(staging, ec);
    }
    if (why.empty()) return 0;
    if (made) fs::remove(dir, ec);
    return refuse(option + why);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> model, sensor, prefix, all, travel_text;
    std::string params;
    bool has_arm_ip = false, gripper = false, hand = false, lift = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            if (std::printf("%s\n", kUsage) < 0 || std::fflush(stdout) != 0)
                return refuse(std::string("--help: cannot write the usage: ") + std::strerror(errno));
            return 0;
        }
        bool* flag = arg == "--gripper" ? &gripper : arg == "--hand" ? &hand : arg == "--lift" ? &lift : nullptr;
        if (flag) {
            if (*flag) return refuse(std::string(arg) + " given twice");
            *flag = true;
            continue;
        }
        std::optional<std::string>* slot = arg == "--model"            ? &model
                                           : arg == "--sensor"         ? &sensor
                                           : arg == "--prefix"         ? &prefix
                                           : arg == "--all"            ? &all
                                           : arg == "--gripper-travel" ? &travel_text
                                                                       : nullptr;
        if (!slot && arg != "--param") return refuse("unknown argument '" + std::string(arg) + "'; " + kUsage);
        // A value is never an option: "--model --sensor 4h" lacks the model.
        if (i + 1 >= argc || std::string_view(argv[i + 1]).rfind("--", 0) == 0)
            return refuse(std::string(arg) + " needs a value; " + kUsage);
        const std::string value = argv[++i];
        if (arg == "--param") {
            // Lines are the library's separator: one --param is one line.
            if (value.find('\n') != std::string::npos || value.find('=') == std::string::npos)
                return refuse("--param takes one name=value line");
            // The hardware interface refuses to start without the controller's address.
            if (value == "arm_ip=") return refuse("--param arm_ip= is empty: give the controller's address");
            params += value + "\n";
            has_arm_ip = has_arm_ip || value.rfind("arm_ip=", 0) == 0;
        } else if (*slot) {
            return refuse(std::string(arg) + " given twice");
        } else {
            *slot = value;
        }
    }
    if (all) {
        if (model || sensor || prefix || !params.empty() || gripper || travel_text || hand || lift)
            return refuse("--all takes no other argument");
        return write_all(*all);
    }
    if (!model) return refuse(std::string("--model is required; ") + kUsage);
    double travel = nq_description::kGripperDefaultTravel;
    if (travel_text) {
        if (!gripper) return refuse("--gripper-travel needs --gripper");
        std::string why;
        const std::optional<double> given = nq_description::gripper_travel(*travel_text, why);
        if (!given) return refuse(why);
        travel = *given;
    }
    // The hardware plugin the block names cannot start without the controller's address.
    if (!params.empty() && !has_arm_ip) return refuse("--param arm_ip=<address> is required with --param");
    // Their state is all they add, and only the <ros2_control> block holds it.
    for (const auto& [given, option] : {std::pair{hand, "--hand"}, std::pair{lift, "--lift"}})
        if (given && params.empty())
            return refuse(std::string(option) + " adds to the <ros2_control> block: give --param arm_ip=<address>");

    const std::vector<Pair> pairs = all_pairs();
    std::string models, sensors;
    const Pair* chosen = nullptr;
    for (const Pair& p : pairs) {
        const std::string_view n = p.name;
        const size_t cut = n.rfind('_');
        const std::string_view m = n.substr(0, cut), s = n.substr(cut + 1);
        if (models.find(" " + std::string(m) + ",") == std::string::npos) models += " " + std::string(m) + ",";
        if (m != *model) continue;
        sensors += " " + std::string(s);
        if (s == sensor.value_or("t")) chosen = &p;
    }
    if (sensors.empty())
        return refuse("--model " + *model + " is no model; known:" + models.substr(0, models.size() - 1));
    if (!chosen)
        return refuse("--sensor " + sensor.value_or("t") + " is not one of model " + *model + "'s; it has:" + sensors);

    int status = 0;
    auto text = describe(*chosen, prefix ? prefix->c_str() : nullptr, params.c_str(), status);
    if (!text && status == -1) {
        int length = 0;
        char probe[1];
        if (Algo_Robot_Description(chosen->type, chosen->sensor, prefix ? prefix->c_str() : nullptr, nullptr, probe, 1,
                                   &length) == -1)
            return refuse("--prefix '" + *prefix + "' is no frame name part (letters, digits, '_' and '/', not first)");
        return refuse(
            "a --param name is not letters, digits and '_', is given twice, or its value is not UTF-8 text without "
            "control characters");
    }
    if (!text)
        return refuse("--model " + *model + ": the library refused " + chosen->name + " (status " +
                      std::to_string(status) + ")");
    if (hand || lift) {
        const std::string::size_type block_end = text->rfind("  </ros2_control>");
        if (block_end == std::string::npos)
            return refuse("--hand, --lift: the library's description of " + chosen->name + " has no <ros2_control>");
        text->insert(block_end,
                     (hand ? hand_gpio(prefix.value_or("")) : "") + (lift ? lift_gpio(prefix.value_or("")) : ""));
    }
    if (gripper) {
        text = nq_description::with_gripper(*text, prefix.value_or(""), travel);
        if (!text) return refuse("--gripper: the library's description of " + chosen->name + " has no </robot>");
    }
    if (std::fwrite(text->data(), 1, text->size(), stdout) != text->size() || std::fflush(stdout) != 0)
        return refuse(std::string("cannot write the description: ") + std::strerror(errno));
    return 0;
}
