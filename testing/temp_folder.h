// A folder of its own under /tmp for the files a test has the library write
// (save files), removed with everything in it.
#ifndef NQ_TESTING_TEMP_FOLDER_H
#define NQ_TESTING_TEMP_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace nq::sim {

struct TempFolder {
    TempFolder() {
        char name[] = "/tmp/nq_files_XXXXXX";
        if (::mkdtemp(name)) path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const char* name) const { return path + "/" + name; }
    // The file's whole text; empty when it is missing.
    std::string read(const char* name) const {
        std::ifstream in(file(name));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string path;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_TEMP_FOLDER_H
