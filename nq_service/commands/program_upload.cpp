// Trajectory file upload: the run request, the file's bytes and the
// controller's verdict, optionally from a time-stamped copy with header lines.
// Nothing here is shared between threads: uploads on different connections run side by side.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "commands/file_names.h"
#include "commands/transfer.h"
#include "commands/waits.h"
#include "link/send_lanes.h"
#include "nq_commands.h"
#include "nq_programs.h"

using namespace nq::cmd;

namespace {

constexpr std::size_t kPathBytes = 300;
constexpr int kLineBytes = 1024;

using File = std::unique_ptr<std::FILE, FileCloser>;

// The first path_len characters of path, ending earlier at its NUL.
std::string bounded_path(const char* path, int path_len) {
    if (path_len <= 0) return {};
    return std::string(path, strnlen(path, std::min<std::size_t>(kPathBytes - 1, static_cast<std::size_t>(path_len))));
}

std::string without_extension(const std::string& name) { return name.substr(0, name.rfind('.')); }

// Copies src to dst; false on a read or write error.
bool copy_bytes(std::FILE* src, std::FILE* dst) {
    char buf[kLineBytes * 8];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, src)) > 0)
        if (std::fwrite(buf, 1, n, dst) != n) return false;
    return !std::ferror(src);
}

// The local time as the copy's name carries it.
std::string time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[50];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d_%02d_%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// The two header lines for connection c and src's lines, then src's bytes.
bool write_copy(const Conn& c, int lines, std::FILE* in, std::FILE* out) {
    return std::fprintf(out, "{\"file\":%d}\r\n", c.joints) > 0 &&
           std::fprintf(out, "{\"name\":\"Folder\",\"num\":1,\"type\":%d,\"enabled\":true,\"parent_number\":0}\r\n",
                        lines) > 0 &&
           copy_bytes(in, out);
}

// Closes out and removes path unless the copy was written whole.
bool close_copy(File out, const char* path, bool written) {
    if (std::fclose(out.release()) == 0 && written) return true;
    std::remove(path);
    return false;
}

// Creates path for writing only when no file of that name exists: *taken tells
// that one does.
File create_new(const std::string& path, bool* taken) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    *taken = fd < 0 && errno == EEXIST;
    if (fd < 0) return nullptr;
    File f(::fdopen(fd, "wb"));
    if (!f) ::close(fd);
    return f;
}

constexpr int kMaxCopiesASecond = 1000;

// The time-stamped copy of source beside it, with the header lines for c: 0 with
// *name and *path the copy's; -4 for a source without a folder or a path too
// long, 17 when it cannot be written. Two uploads in the same second (another
// thread's, another program's) never share a name: the copy is created only
// where no file is, and the next name ("_2", "_3", ...) is tried otherwise.
Status write_saved_copy(const Conn& c, const std::string& source, const std::string& base, std::string* name,
                        std::string* path) {
    const std::string stamp = base + time_text();
    *name = stamp + ".txt";
    const std::size_t dir_end = source.rfind('/');
    if (dir_end == std::string::npos) {
        std::printf("Save As: [%s]\n", name->c_str());
        std::printf("File name check error!\n");
        return NQ_ERR_UNSUPPORTED;
    }
    const std::string dir = source.substr(0, dir_end + 1);
    const int lines = countLinesInFile(source.c_str());
    File in(open_regular(source.c_str()));
    if (!in) {
        std::printf("Save As: [%s]\n", name->c_str());
        std::printf("Failed to open file: %s\n", source.c_str());
        return NQ_ERR_FILE;
    }
    for (int n = 1; n <= kMaxCopiesASecond; ++n) {
        if (n > 1) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_%d.txt", n);
            *name = stamp + suffix;
        }
        *path = dir + *name;
        if (path->size() >= kPathBytes) return NQ_ERR_UNSUPPORTED;
        bool taken = false;
        File out = create_new(*path, &taken);
        if (taken) continue;
        std::printf("Save As: [%s]\n", name->c_str());
        if (!out) {
            std::fprintf(stderr, "Error opening file: %s\n", std::strerror(errno));
            return NQ_ERR_FILE;
        }
        const bool written = write_copy(c, lines, in.get(), out.get());
        return close_copy(std::move(out), path->c_str(), written) ? NQ_OK : NQ_ERR_FILE;
    }
    return NQ_ERR_FILE;
}

}  // namespace

// The buffer is the calling thread's: threads never read each other's time.
char* nq_get_cur_time() {
    static thread_local char text[50];
    std::snprintf(text, sizeof text, "%s", time_text().c_str());
    return text;
}

int countLinesInFile(const char* path) {
    File f(open_regular(path));
    if (!f) return -1;
    char line[kLineBytes];
    int count = 0;
    while (std::fgets(line, sizeof line, f.get())) ++count;
    return count;
}

// A copy that cannot be written whole is removed, so the upload finds no file.
void add_lines_to_file(int sock, const char* src, const char* dst) {
    Conn c;
    if (src == nullptr || dst == nullptr || resolve(sock, &c) != NQ_OK) return;
    const int lines = countLinesInFile(src);
    File in(open_regular(src));
    if (!in) {
        std::printf("Failed to open file: %s\n", src);
        return;
    }
    File out(std::fopen(dst, "wbe"));  // "e": no child program inherits it
    if (!out) {
        std::fprintf(stderr, "Error opening file: %s\n", std::strerror(errno));
        return;
    }
    const bool written = write_copy(c, lines, in.get(), out.get());
    close_copy(std::move(out), dst, written);
}

int Run_Project_Block(int sock, int save_id, int only_save, const char* project_name, int, int file_size,
                      int plan_speed, uint8_t auto_start, uint8_t step_flag) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    Request req("run_project");
    req.text("project_name", project_name).integer("file_size", file_size).integer("plan_speed", plan_speed);
    if (g_is_robot_type_i != 0)
        req.integer("auto_start", auto_start)
            .integer("step_flag", step_flag)
            .integer("save_id", save_id)
            .integer("only_save", only_save);
    RequestText t;
    if (Status st = req.print(t)) return st;
    return run_request(c, Run_Project_Cmd, t, out_time());
}

int Send_Project_Block(int sock, const char* data, int len, int* err_line) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    if (len < 0 || (data == nullptr && len > 0)) return NQ_ERR_ARGUMENT;
    clear_verdict(c);
    if (Status st = send_body(c, data, static_cast<std::size_t>(len))) return st;
    return await_verdict(c, err_line);
}

int Send_TrajectoryFile_Block(int sock, int save_id, int only_save, const char* path, int path_len, int plan_speed,
                              uint8_t auto_start, uint8_t step_flag, int* err_line, int save_copy) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    if (path == nullptr) return NQ_ERR_ARGUMENT;
    const std::string source = bounded_path(path, path_len);
    const std::string base = without_extension(file_name(source));
    std::string upload = source;
    std::string name = base;
    if (save_copy != 0) {
        if (Status st = write_saved_copy(c, source, base, &name, &upload)) return st;
    }
    long size = 0;
    File f(open_sized(upload.c_str(), &size));
    if (!f) return NQ_ERR_FILE;
    // A controller may judge an empty body at once: its verdict can follow the run answer.
    clear_verdict(c);
    const int st = Run_Project_Block(sock, save_id, only_save, name.c_str(), static_cast<int>(name.size()),
                                     static_cast<int>(size), plan_speed, auto_start, step_flag);
    if (st != NQ_OK) return st;
    if (Status sent = send_body(c, f.get(), size)) return sent;
    return await_verdict(c, err_line);
}

int Send_TrajectoryFile(int sock, Send_Project_Params params, int* err_line) {
    if (nq::upload_holds(sock)) return NQ_ERR_FILE_TRANSFER;
    params.project_path[sizeof params.project_path - 1] = '\0';
    // A path that is no file is refused before the connection is held for it.
    if (names_other_than_file(bounded_path(params.project_path, params.project_path_len).c_str())) return NQ_ERR_FILE;
    Transfer hold(sock);
    if (Status st = hold.status()) return st;
    return Send_TrajectoryFile_Block(
        sock, params.save_id, params.only_save, params.project_path, params.project_path_len, params.plan_speed,
        static_cast<uint8_t>(params.auto_start), static_cast<uint8_t>(params.step_flag), err_line, params.save_copy);
}
