// Every command the library exports, sent to the simulated controller with its
// default arm: none may wait out its time limit. The functions come from the
// library's export lists (one test per list), so a command added later is walked
// too; each is called with plain arguments built from its parameter types.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "NQ_Service.h"
#include "link/shared_int.h"
#include "nq_status.h"
#include "sim_arm_profile.h"

namespace nq::sim {
namespace {

// The limit the walk sets: ample for any answer of the simulated controller on a
// busy machine, so a 7 that follows it says the answer never came.
constexpr int kLimitMs = 10000;

// Arguments of one call. The first int is the socket, every other int 1000 (a
// device speed that makes moves short, a time limit in ms or s that is never
// reached), narrower numbers 1 (a valid joint, channel and percentage), flags
// true (wait for the answer); pointers lead to zeroed room large enough for any
// record or list.
class Arguments {
public:
    explicit Arguments(int sock) : sock_(sock) {}

    template <class T>
    T make() {
        if constexpr (std::is_same_v<T, bool>) {
            return true;
        } else if constexpr (std::is_enum_v<T>) {
            return static_cast<T>(0);
        } else if constexpr (std::is_integral_v<T>) {
            if (sizeof(T) < sizeof(int)) return static_cast<T>(1);
            if (!sock_given_) {
                sock_given_ = true;
                return static_cast<T>(sock_);
            }
            return static_cast<T>(1000);
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(0);
        } else if constexpr (std::is_pointer_v<T>) {
            using Pointee = std::remove_pointer_t<T>;
            if constexpr (std::is_function_v<Pointee>) {
                return nullptr;
            } else {
                room_.push_back(std::make_unique<Room>());
                return reinterpret_cast<T>(room_.back()->bytes);
            }
        } else {
            static_assert(std::is_trivially_copyable_v<T>, "a parameter type the walk cannot build");
            return T{};
        }
    }

private:
    struct Room {
        alignas(std::max_align_t) unsigned char bytes[1 << 16] = {};
    };
    int sock_;
    bool sock_given_ = false;
    std::vector<std::unique_ptr<Room>> room_;
};

struct Outcome {
    bool called = false;  // a function (not a variable)
    long long status = 0;
    long long ms = 0;
};

template <class R, class... A>
Outcome call(R (*f)(A...), int sock) {
    Arguments args(sock);
    // Braced list: the arguments are made in parameter order.
    std::tuple<A...> values{args.template make<A>()...};
    const auto start = std::chrono::steady_clock::now();
    Outcome out;
    out.called = true;
    if constexpr (std::is_integral_v<R>) {
        out.status = std::apply(f, values);
    } else {
        std::apply(f, values);
    }
    out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return out;
}

// Exported variables are not commands.
template <class T>
Outcome call(T*, int) {
    return {};
}

// Calls the walk leaves out, and why.
const std::map<std::string, std::string> kNotWalked = {
    {"Send_Project_Block", "a file body alone, the second half of an upload: no request of its own"},
    {"Set_Program_ID_Start",
     "the controller refuses an unknown program; the waiting form reads only the run state "
     "and the finish notice, which never comes"},
    {"Set_Program_ID_Start_Block", "as Set_Program_ID_Start"},
};

struct Exported {
    const char* list;
    const char* name;
    Outcome (*run)(int sock);
};

#define NQ_EXPORTED(list, name) {#list, #name, [](int sock) { return call(&name, sock); }},
const Exported kExported[] = {
#include "exported_commands.inc"
};
#undef NQ_EXPORTED

class EveryCommand : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryCommand, IsAnsweredWithinItsLimit) {
    SimController sim;
    SimArmConfig fast;
    fast.joint_speed = 1e6;  // moves end after the arm's shortest move
    fast.line_speed = 1e4;
    fast.min_move_ms = 20;
    auto arm = install_default_arm(sim, {}, fast);
    NQ_API_Init(0, nullptr);
    const int sock = Arm_Socket_Start("127.0.0.1", sim.port(), 3000);
    ASSERT_GT(sock, 0);
    nq::store_shared(m_nOutTime, kLimitMs);
    nq::store_shared(m_nOutTime_max, kLimitMs);

    int walked = 0;
    for (const Exported& e : kExported) {
        if (GetParam() != e.list || kNotWalked.count(e.name)) continue;
        const std::size_t before = sim.requests().size();
        const Outcome o = e.run(sock);
        if (!o.called) continue;
        ++walked;
        std::string sent;
        const std::vector<Request> all = sim.requests();
        for (std::size_t i = before; i < all.size(); ++i) sent += " " + all[i].command;
        // A 7 before that limit comes from a short wait of the library's own that
        // m_nOutTime does not set (a move's 100 ms for its acceptance), which a
        // busy machine can miss: the row then asks that the request was sent.
        if (o.status == NQ_ERR_TIMEOUT && o.ms < kLimitMs)
            EXPECT_FALSE(sent.empty()) << e.name << " sent nothing and gave 7 after " << o.ms << " ms";
        else
            EXPECT_NE(o.status, NQ_ERR_TIMEOUT) << e.name << " waited out its limit (" << o.ms << " ms); sent:" << sent;
    }
    EXPECT_GT(walked, 0);
    Arm_Socket_Close(sock);
}

std::vector<std::string> lists() {
    std::vector<std::string> out;
    for (const Exported& e : kExported)
        if (out.empty() || out.back() != e.list) out.push_back(e.list);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Exports, EveryCommand, ::testing::ValuesIn(lists()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace nq::sim
