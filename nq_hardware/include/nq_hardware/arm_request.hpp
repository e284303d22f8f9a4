// The arm's own commands as requests through the description's arm_request block: a controller
// writes a request's kind and values, then a new id; the component's device thread sends it and
// answers with that id and the status. Both sides check a request with the same rules, so that
// nothing a controller writes reaches the arm unchecked.
#ifndef NQ_HARDWARE_ARM_REQUEST_HPP
#define NQ_HARDWARE_ARM_REQUEST_HPP

#include <cmath>
#include <cstdint>
#include <string>

namespace nq_hardware {

enum class RequestKind : int {
    kClearErrors = 1,     // the joints' errors cleared, disabled joints enabled, the system errors cleared
    kStop = 2,            // the arm stops now and takes no set-point until the next clear
    kZeroForce = 3,       // the force sensor's zero taken
    kToolFrame = 4,       // values 1..2: the tool frame's name (tool_frame_name)
    kSetOutput = 5,       // values: where (OutputKind), channel from 1, value (0/1 or volts)
    kCollisionStage = 6,  // value 1: the stage
    kEnableJoints = 7,    // value 1: 1 enables every joint, 0 disables them
};

enum class OutputKind : int { kControllerDigital = 0, kControllerAnalog = 1, kToolDigital = 2 };

inline constexpr int kRequestValues = 4;
inline constexpr int kControllerDigitalOutputs = 4;
inline constexpr int kControllerAnalogOutputs = 3;
inline constexpr int kToolDigitalOutputs = 2;
inline constexpr double kAnalogOutputMaxVolts = 10.0;
// The controller keeps a frame's name in at most 10 characters.
inline constexpr std::size_t kFrameNameMax = 10;
inline constexpr int kNameBytesPerValue = 6;  // exact in a double's 53-bit mantissa

// A request's result: the library's status (0 done), or one of these of the component's own.
inline constexpr int kResultNotConnected = -1001;
inline constexpr int kResultRefused = -1002;
inline constexpr int kResultNotReadBack = -1003;

// "" when the request may go to the arm, else why not.
inline std::string request_refusal(int kind, const double (&v)[kRequestValues]) {
    for (double x : v)
        if (!std::isfinite(x)) return "a value is not a number";
    const auto whole = [](double x, double lo, double hi) { return x == std::floor(x) && x >= lo && x <= hi; };
    switch (static_cast<RequestKind>(kind)) {
        case RequestKind::kClearErrors:
        case RequestKind::kStop:
        case RequestKind::kZeroForce: return "";
        case RequestKind::kToolFrame:
            return v[0] > 0 && whole(v[0], 1, 281474976710655.0) && whole(v[1], 0, 281474976710655.0)
                       ? ""
                       : "no tool frame name";
        case RequestKind::kSetOutput: {
            if (!whole(v[0], 0, 2))
                return "an output kind 0 (controller digital), 1 (controller analog) or 2 (tool digital)";
            const auto where = static_cast<OutputKind>(static_cast<int>(v[0]));
            const int channels = where == OutputKind::kControllerDigital  ? kControllerDigitalOutputs
                                 : where == OutputKind::kControllerAnalog ? kControllerAnalogOutputs
                                                                          : kToolDigitalOutputs;
            if (!whole(v[1], 1, channels))
                return "output " + std::to_string(static_cast<long long>(v[1])) + " is out of range: 1.." +
                       std::to_string(channels);
            if (where == OutputKind::kControllerAnalog)
                return v[2] >= 0 && v[2] <= kAnalogOutputMaxVolts ? "" : "an analog output takes 0..10 V";
            return v[2] == 0 || v[2] == 1 ? "" : "a digital output takes 0 or 1";
        }
        case RequestKind::kCollisionStage: return whole(v[0], 0, 255) ? "" : "a collision stage 0..255";
        case RequestKind::kEnableJoints: return v[0] == 0 || v[0] == 1 ? "" : "1 (enable) or 0 (disable)";
    }
    return "unknown request kind " + std::to_string(kind);
}

// A frame's name: 1..10 printable ASCII characters, no quote or backslash (it goes into the
// controller's JSON as it is). "" when it may go, else why not.
inline std::string frame_name_refusal(const std::string& name) {
    if (name.empty() || name.size() > kFrameNameMax)
        return "a tool frame name has 1 to " + std::to_string(kFrameNameMax) + " characters";
    for (char c : name)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
            return "a tool frame name has printable ASCII characters only, without quotes or backslashes";
    return "";
}

// The name in two values, six bytes each (the first value holds the first six characters).
inline void encode_frame_name(const std::string& name, double* two) {
    for (int part = 0; part < 2; ++part) {
        double value = 0;
        for (int k = kNameBytesPerValue - 1; k >= 0; --k) {
            const std::size_t at = static_cast<std::size_t>(part * kNameBytesPerValue + k);
            value = value * 256 + (at < name.size() ? static_cast<unsigned char>(name[at]) : 0);
        }
        two[part] = value;
    }
}

// The name the two values carry, into out without allocating; false (out empty) for values that
// carry no name.
inline bool decode_frame_name(double first, double second, char (&out)[2 * kNameBytesPerValue + 1]) {
    std::size_t used = 0;
    out[0] = '\0';
    for (double value : {first, second}) {
        if (!std::isfinite(value) || value < 0 || value != std::floor(value) || value > 281474976710655.0) return false;
        auto bits = static_cast<uint64_t>(value);
        for (int k = 0; k < kNameBytesPerValue; ++k, bits >>= 8) {
            const auto c = static_cast<unsigned char>(bits & 0xff);
            if (c == 0) continue;
            if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return out[0] = '\0', false;
            out[used++] = static_cast<char>(c);
        }
    }
    out[used] = '\0';
    return used > 0 && used <= kFrameNameMax ? true : (out[0] = '\0', false);
}

inline std::string decode_frame_name(double first, double second) {
    char name[2 * kNameBytesPerValue + 1];
    return decode_frame_name(first, second, name) ? std::string(name) : std::string();
}

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_ARM_REQUEST_HPP
