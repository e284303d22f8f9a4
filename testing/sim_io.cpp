/*
 * Models the controller's and the tool's inputs and outputs as plain values in one Io object,
 * which the handlers share and lock from reading the request to building the reply. Setters read
 * all their fields first and store them only when the whole request is well formed; queries report
 * what was stored. Nothing drives the inputs from outside: they mirror the outputs of the same
 * channel.
 */
#include "sim_io.h"

#include <array>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

constexpr int kChannels = 4;
constexpr int kToolChannels = 2;

// The digital and the analog value are separate, so setting one, or the mode, leaves the other as
// it was.
struct Channel {
    int digital = 0;
    int millivolts = 0;
    int mode = 0;
    int speed = 0;
    int speed_mode = 0;
};

// Both lookups below return pointers into this object, so the caller must hold the mutex for as
// long as it uses the result.
struct Io {
    std::mutex mutex;
    std::array<Channel, kChannels> channels{};
    std::array<int, kToolChannels> tool_state{};
    std::array<int, kToolChannels> tool_mode{};
    int voltage_type = 2;
    int tool_voltage_type = 0;
    int pwm_frequency = 0;
    int pwm_duty = 0;

    // The request's channel, or null for a number outside 1..kChannels.
    Channel* channel(Numbers& n) {
        const int k = n.whole("IO_Num", whole_in(1, kChannels));
        // Channels count from 1 and the array from 0: channel 4 is index 3. Setters test n.ok()
        // before they use the pointer, queries test the pointer itself.
        return k >= 1 ? &channels[static_cast<std::size_t>(k - 1)] : nullptr;
    }
    // The same lookup for the tool's two channels, in whichever table the caller passes.
    int* tool(std::array<int, kToolChannels>& a, Numbers& n) {
        const int k = n.whole("IO_Num", whole_in(1, kToolChannels));
        return k >= 1 ? &a[static_cast<std::size_t>(k - 1)] : nullptr;
    }
};

// Setters echo the request's word under "command", while queries name their reply under "state".
Reply ack(const Request& r, const char* key, bool ok) { return JsonReply("command", r.command).flag(key, ok).reply(); }

// One channel's value under the reply word.
template <class Read>
Handler channel_query(const std::shared_ptr<Io>& io, const char* word, const char* key, Read read) {
    // The word and key are kept as bare pointers and must outlive the handler; the callers pass
    // string literals.
    return [io, word, key, read](const Request& r) {
        std::lock_guard<std::mutex> lock(io->mutex);
        Numbers n(r);
        const Channel* c = io->channel(n);
        // An invalid channel is answered with the value 0, not with an error, so the reply looks
        // like that of a channel that is off.
        return JsonReply("state", word).number(key, c ? read(*c) : 0).reply();
    };
}

}  // namespace

void install_io(SimController& sim) {
    auto io = std::make_shared<Io>();
    sim.on("set_DO_state", [io](const Request& r) {
        std::lock_guard<std::mutex> lock(io->mutex);
        Numbers n(r);
        Channel* c = io->channel(n);
        const int state = n.whole_or("state", 0);
        // Any nonzero state is stored as 1, so a request with 5 reads back as 1. The test comes
        // first because c may be null when the request is malformed.
        if (n.ok()) c->digital = state != 0;
        return ack(r, "set_state", n.ok());
    });
    sim.on("set_AO_state", [io](const Request& r) {
        std::lock_guard<std::mutex> lock(io->mutex);
        Numbers n(r);
        Channel* c = io->channel(n);
        // Stored as sent and read back unchanged by both analog queries, with no conversion
        // between volts and millivolts.
        const int millivolts = n.whole_or("voltage", 0);
        if (n.ok()) c->millivolts = millivolts;
        return ack(r, "state", n.ok());
    });
    // Each input reads its channel's output back.
    sim.on("get_DO_state", channel_query(io, "DO_state", "IO_state", [](const Channel& c) { return c.digital; }));
    sim.on("get_DI_state", channel_query(io, "DI_state", "IO_state", [](const Channel& c) { return c.digital; }));
    sim.on("get_AO_state", channel_query(io, "AO_state", "voltage", [](const Channel& c) { return c.millivolts; }));
    sim.on("get_AI_state", channel_query(io, "AI_state", "voltage", [](const Channel& c) { return c.millivolts; }));
    for (const auto& [word, reply_word, digital_key, analog_key] :
         {std::array<const char*, 4>{"get_IO_input", "IO_input", "DI", "AI"},
          std::array<const char*, 4>{"get_IO_output", "IO_output", "DO", "AO"}}) {
        // The names are copied out of the loop's binding into the handler, which lives on after
        // the loop has ended.
        sim.on(word, [io, reply_word = reply_word, digital_key = digital_key, analog_key = analog_key](const Request&) {
            std::lock_guard<std::mutex> lock(io->mutex);
            // The reply lists values by kind, not by channel, so they are gathered into two
            // arrays. With just channel 2 switched on, the digital one is 0, 1, 0, 0.
            std::array<int, kChannels> digital{}, analog{};
            for (int i = 0; i < kChannels; ++i) {
                digital[static_cast<std::size_t>(i)] = io->channels[static_cast<std::size_t>(i)].digital;
                analog[static_cast<std::size_t>(i)] = io->channels[static_cast<std::size_t>(i)].millivolts;
            }
            return JsonReply("state", reply_word).numbers(digital_key, digital).numbers(analog_key, analog).reply();
        });
    }
    sim.on("set_IO_mode", [io](const Request& r) {
        std::lock_guard<std::mutex> lock(io->mutex);
        Numbers n(r);
        Channel* c = io->channel(n);
        const int mode = n.whole_or("IO_mode", 0);
        // Optional: without it cJSON's lookups on null give null, and speed and mode fall back to
        // 0. Setting a mode without this object therefore also clears a speed stored earlier.
        const cJSON* speed = r.member("realtime_speed");
        const int s = n.whole_or(cJSON_GetObjectItemCaseSensitive(speed, "speed"), 0);
        const int m = n.whole_or(cJSON_GetObjectItemCaseSensitive(speed, "mode"), 0);
        if (n.ok()) {
            c->mode = mode;
            c->speed = s;
            c->speed_mode = m;
        }
        return ack(r, "set_state", n.ok());
    });
    sim.on("get_IO_state", [io](const Request& r) {
        std::lock_guard<std::mutex> lock(io->mutex);
        Numbers n(r);
        const Channel* c = io->channel(n);
        JsonReply reply("state", "IO_state");
        reply.number("IO_state", c ? c->digital : 0).number("IO_Mode", c ? c->mode : 0);
        // The speed object goes out for mode 14 alone. With another mode the stored speed stays in
        // the channel but is left out of the reply.
        if (c && c->mode == 14)
            reply.object("realtime_speed",
                         std::move(JsonReply().number("speed", c->speed).number("mode", c->speed_mode)));
        return reply.reply();
    });
    sim.on("set_PWM", [io](const Request& r) {
        std::lock_guard<std::mutex> lock(io->mutex);
        Numbers n(r);
        const int frequency = n.whole_or("PWM_Frq", 0);
        const int duty = n.whole_or("PWM_Dpulse", 0);
        // Frequency and duty change together; one malformed value keeps both old ones.
        if (n.ok()) {
            io->pwm_frequency = frequency;
            io->pwm_duty = duty;
        }
        return ack(r, "set_state", n.ok());
    });
    using ToolSetting = std::pair<const char*, std::array<int, kToolChannels> Io::*>;
    // The two tool setters differ in the table they write, so a member pointer selects it and one
    // handler body serves both.
    for (const auto& [word, table] :
         {ToolSetting{"set_tool_DO_state", &Io::tool_state}, ToolSetting{"set_tool_IO_mode", &Io::tool_mode}}) {
        sim.on(word, [io, table = table](const Request& r) {
            std::lock_guard<std::mutex> lock(io->mutex);
            Numbers n(r);
            int* value = io->tool((*io).*table, n);
            const int state = n.whole_or("state", 0);
            // Both tables hold 0 or 1, whatever nonzero number was sent. As with the channels, the
            // pointer is used only after the request has proved well formed.
            if (n.ok()) *value = state != 0;
            return ack(r, "set_state", n.ok());
        });
    }
    sim.on("get_tool_IO_state", [io](const Request&) {
        std::lock_guard<std::mutex> lock(io->mutex);
        // Takes no channel number: both tool channels are reported at once, modes and states each
        // as an array of two.
        return JsonReply("state", "tool_IO_state")
            .numbers("IO_Mode", io->tool_mode)
            .numbers("IO_State", io->tool_state)
            .reply();
    });
    // Supply voltages of the controller and of the tool: set, then read back.
    using Supply = std::tuple<const char*, const char*, const char*, int Io::*>;
    // Each row ties a setter and its query to one field of Io, so the controller's and the tool's
    // supply cannot affect each other.
    for (const auto& [set_word, get_word, reply_word, type] :
         {Supply{"set_voltage", "get_voltage", "voltage_state", &Io::voltage_type},
          Supply{"set_tool_voltage", "get_tool_voltage", "tool_voltage", &Io::tool_voltage_type}}) {
        sim.on(set_word, [io, type = type](const Request& r) {
            std::lock_guard<std::mutex> lock(io->mutex);
            Numbers n(r);
            const int voltage_type = n.whole_or("voltage_type", 0);
            // Kept exactly as sent, without a check against known types; a request that leaves the
            // field out stores 0.
            if (n.ok()) (*io).*type = voltage_type;
            return ack(r, "state", n.ok());
        });
        // Before the first setting this reports the initial values of Io: 2 for the controller and
        // 0 for the tool.
        sim.on(get_word, [io, type = type, reply_word = reply_word](const Request&) {
            std::lock_guard<std::mutex> lock(io->mutex);
            return JsonReply("state", reply_word).number("voltage_type", (*io).*type).reply();
        });
    }
}

}  // namespace nq::sim
