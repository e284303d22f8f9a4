// Names taken from the paths of the file commands.
#ifndef NQ_COMMANDS_FILE_NAMES_H
#define NQ_COMMANDS_FILE_NAMES_H

#include <string>

namespace nq::cmd {

// The part of path after its last '/', else after its last '\'; npos-free:
// *found tells whether either separator was there (the whole path otherwise).
inline std::string file_name(const std::string& path, bool* found = nullptr) {
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (found) *found = cut != std::string::npos;
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_FILE_NAMES_H
