// nq_urdf: the library's URDF of an arm model on standard output, or every
// model's into a folder, as the package installs them.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nq_description.h"

namespace {

constexpr const char* kUsage =
    "usage: nq_urdf --model <name> [--sensor t|pg|4h] [--prefix P] [--param name=value ...] | nq_urdf --all <dir> | "
    "nq_urdf --help";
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

// One line: control characters of a quoted argument are shown escaped.
int refuse(const std::string& line) {
    std::string shown;
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            shown += escape;
        } else {
            shown += c;
        }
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

int write_all(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return refuse("cannot make " + dir + ": " + ec.message());
    std::vector<std::pair<std::string, std::string>> files;
    for (const Pair& p : all_pairs()) {
        int status = 0;
        const auto text = describe(p, nullptr, nullptr, status);
        if (!text) return refuse("the library refused " + p.name + " (status " + std::to_string(status) + ")");
        files.emplace_back(dir + "/" + p.name + ".urdf", *text);
    }
    // Each file appears whole: written beside, then renamed over.
    for (const auto& [path, text] : files) {
        const std::string part = path + ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out || std::rename(part.c_str(), path.c_str()) != 0) {
            const std::string why = std::strerror(errno);
            std::remove(part.c_str());
            return refuse("cannot write " + path + ": " + why);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> model, sensor, prefix, all;
    std::string params;
    bool has_arm_ip = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        }
        std::optional<std::string>* slot = arg == "--model"    ? &model
                                           : arg == "--sensor" ? &sensor
                                           : arg == "--prefix" ? &prefix
                                           : arg == "--all"    ? &all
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
            params += value + "\n";
            has_arm_ip = has_arm_ip || value.rfind("arm_ip=", 0) == 0;
        } else if (*slot) {
            return refuse(std::string(arg) + " given twice");
        } else {
            *slot = value;
        }
    }
    if (all) {
        if (model || sensor || prefix || !params.empty()) return refuse("--all takes no other argument");
        return write_all(*all);
    }
    if (!model) return refuse(kUsage);
    // The hardware plugin the block names cannot start without the controller's address.
    if (!params.empty() && !has_arm_ip) return refuse("--param arm_ip=<address> is required with --param");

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
    if (sensors.empty()) return refuse("unknown model '" + *model + "'; known:" + models.substr(0, models.size() - 1));
    if (!chosen) return refuse("model " + *model + " has no sensor '" + sensor.value_or("t") + "'; it has:" + sensors);

    int status = 0;
    const auto text = describe(*chosen, prefix ? prefix->c_str() : nullptr, params.c_str(), status);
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
    if (!text) return refuse("the library refused " + chosen->name + " (status " + std::to_string(status) + ")");
    if (std::fwrite(text->data(), 1, text->size(), stdout) != text->size() || std::fflush(stdout) != 0)
        return refuse(std::string("cannot write the description: ") + std::strerror(errno));
    return 0;
}
