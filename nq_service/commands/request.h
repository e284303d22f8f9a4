// Request builder: one command as a JSON object, printed the way the controller
// expects (cJSON's formatted layout followed by "\r\n") into a bounded buffer.
#ifndef NQ_COMMANDS_REQUEST_H
#define NQ_COMMANDS_REQUEST_H

#include <cjson/cJSON.h>

#include <cstddef>

#include "commands/conn.h"
#include "nq_types.h"

namespace nq::cmd {

// Request buffers: most commands use 300 bytes, a few larger ones 500 or 1000.
inline constexpr std::size_t kRequestBytes = 300;
inline constexpr std::size_t kMaxRequestBytes = 1000;

// A printed request: "text\r\n" and a terminating zero; len excludes the zero.
struct RequestText {
    char data[kMaxRequestBytes];
    int len = 0;
};

class Request {
public:
    explicit Request(const char* word);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    Request(Request&& other) noexcept;
    // An object without "command", for nested members.
    static Request empty() { return Request(); }

    Request& integer(const char* key, long long value);
    // A single-precision product truncated toward zero; a product that is not a
    // number or does not fit an int makes the whole request invalid.
    Request& scaled(const char* key, float product);
    // A single-precision product sent as it is, fraction included.
    Request& unrounded(const char* key, float product);
    Request& number(const char* key, double value);
    Request& text(const char* key, const char* value);
    // A dotted IPv4 address; any other text (see parse_ipv4) makes the whole
    // request invalid.
    Request& address(const char* key, const char* value);
    Request& flag(const char* key, bool value);
    // The array members: null values make the whole request invalid.
    Request& ints(const char* key, const int* values, int count);
    // Single-precision values sent as they are.
    Request& floats(const char* key, const float* values, int count);
    // values[i] * factor, each truncated as scaled().
    Request& scaled_array(const char* key, const float* values, int count, float factor);
    // [index, product truncated as scaled()].
    Request& indexed(const char* key, int index, float product);
    // The connection's per-joint array of values[i] * factor.
    Request& joints(const char* key, const float* values, float factor, const Conn& conn);
    // [x, y, z] in micrometres, [rx, ry, rz] in thousandths of a radian.
    Request& pose(const char* key, const Pose& pose);
    Request& object(const char* key, Request&& child);

    // Prints into out. 0, or 19 when a value was invalid or the text with its
    // "\r\n" and terminating zero does not fit capacity bytes.
    Status print(RequestText& out, std::size_t capacity = kRequestBytes) const;
    // The same on one line, without blanks (the form of a few fixed requests).
    Status print_compact(RequestText& out, std::size_t capacity = kRequestBytes) const;

    cJSON* json() { return root_; }

private:
    Request();
    void add(const char* key, cJSON* item);
    static bool truncate(float product, int* out);
    Status print_as(RequestText& out, std::size_t capacity, bool formatted) const;

    cJSON* root_;
    bool valid_ = true;
};

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_REQUEST_H
