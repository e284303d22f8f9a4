// A connection to the simulated controller's program store, and files to upload.
#ifndef NQ_COMMANDS_TESTS_PROGRAM_FIXTURE_H
#define NQ_COMMANDS_TESTS_PROGRAM_FIXTURE_H

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_fixture.h"
#include "nq_programs.h"
#include "sim_programs.h"

namespace nq::test {

// Gives each test a connected socket, a program store on the simulated controller and a scratch
// directory. SetUp hands config_ to the store, so a derived fixture must change config_ before
// calling it. Tests write a file into dir_, turn its path into upload parameters and compare what
// arrived; TearDown runs the base teardown before the files go.
class ProgramStoreTest : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        store_ = sim::install_program_store(sim_, config_);
        // Process id and test name keep runs apart, which matters where a test counts the
        // directory's entries.
        dir_ =
            std::filesystem::temp_directory_path() / ("nq_programs_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        Connected::TearDown();
        std::filesystem::remove_all(dir_);
    }

    std::string write_file(const std::string& name, const std::string& content) {
        const std::filesystem::path p = dir_ / name;
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    static std::string read_file(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static Send_Project_Params params(const std::string& path, int save_copy = 0) {
        Send_Project_Params p{};
        // string::copy writes no terminator; the zeroed struct and the spared last byte supply it.
        path.copy(p.project_path, sizeof p.project_path - 1);
        p.project_path_len = static_cast<int>(path.size());
        p.plan_speed = 50;
        p.save_copy = save_copy;
        return p;
    }

    sim::ProgramStoreConfig config_;
    std::shared_ptr<sim::ProgramStore> store_;
    std::filesystem::path dir_;
};

// A number member of a request the simulated controller received (-1 when absent).
inline int int_member(const sim::Request& r, const char* key) {
    const cJSON* v = r.member(key);
    // cJSON_IsNumber is false for null, so an absent member and one of another type both give -1.
    return cJSON_IsNumber(v) ? v->valueint : -1;
}

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_PROGRAM_FIXTURE_H
