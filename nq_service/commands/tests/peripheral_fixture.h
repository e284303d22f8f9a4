// A connection to the simulated controller with its peripherals (I/O,
// network settings, Modbus bus) answering as the default profile does, and
// the request text helpers the peripheral tests share.
#ifndef NQ_COMMANDS_TESTS_PERIPHERAL_FIXTURE_H
#define NQ_COMMANDS_TESTS_PERIPHERAL_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "sim_io.h"
#include "sim_modbus.h"
#include "sim_network.h"

namespace nq::test {

// The formatted request text: {"command": word, members...}; members are
// given as they print, e.g. "\"IO_Num\":\t1".
inline std::string request(const std::string& word, const std::vector<std::string>& members = {}) {
    std::string t = "{\n\t\"command\":\t\"" + word + "\"";
    for (const std::string& m : members) t += ",\n\t" + m;
    return t + "\n}";
}

// "key":<tab>value as a member prints.
inline std::string member(const std::string& key, const std::string& value) { return "\"" + key + "\":\t" + value; }
inline std::string member(const std::string& key, long long value) { return member(key, std::to_string(value)); }
inline std::string text_member(const std::string& key, const std::string& value) {
    return member(key, "\"" + value + "\"");
}

// One call and the request text it must send.
struct WireRow {
    const char* word;
    std::function<int(int sock)> call;
    std::string text;
};

class Peripherals : public Connected {
protected:
    Peripherals() {
        sim::install_io(sim_);
        sim::install_network(sim_);
        sim::install_modbus(sim_);
    }

    // Runs call and returns the text of the request with this word that it
    // sent ("" when none came).
    std::string sent_by(const std::string& word, const std::function<void()>& call) {
        const std::size_t before = sim_.requests(word).size();
        call();
        auto r = sim_.wait_request(word, kWait, before);
        return r ? r->raw : std::string();
    }

    // Each row's call returns 0 and sends exactly its text.
    template <std::size_t N>
    void expect_wire(const WireRow (&rows)[N]) {
        for (const WireRow& row : rows) {
            int status = -100;
            EXPECT_EQ(sent_by(row.word, [&] { status = row.call(sock_); }), row.text) << row.word;
            EXPECT_EQ(status, NQ_OK) << row.word;
        }
    }

    // No request at all reached the controller since `since` requests.
    bool nothing_sent_after(std::size_t since) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sim_.requests().size() == since;
    }
};

// Raises IsSendFile for a scope, as a running upload does.
class UploadRunning {
public:
    UploadRunning() { store_shared(IsSendFile, 1); }
    ~UploadRunning() { store_shared(IsSendFile, 0); }
};

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_PERIPHERAL_FIXTURE_H
