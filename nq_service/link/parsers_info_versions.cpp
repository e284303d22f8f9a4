// Version and network replies: every text is cut to its field.
#include <cstdio>

#include "link/parsers_struct_reader.h"
#include "nq_parsers_struct.h"

using nq::Kind;
using nq::kParseOk;
using nq::Status;
using nq::with_reply;
using nq::parse::Reader;

namespace {

// Copies version and network replies into caller buffers, structs or integers. Flat text replies
// are described as lists of key, buffer and width that texts runs through one Reader. The numeric
// software versions go through version_numbers, which passes each value to a callback, so the same
// reading serves both hex text and plain integers. Fields stored before a failure keep their new
// values.
constexpr std::size_t version_text_bytes = 50;
constexpr std::size_t product_text_bytes = 52;
// The network getters receive bare pointers, so this width is what bounds the copy: each buffer
// passed to them must have room for 20 bytes.
constexpr std::size_t network_text_bytes = 20;

// The width travels with the pointer because a char* no longer tells the size of its array.
struct TextField {
    const char* key;
    char* out;
    std::size_t width;
};

// String members read in order into their fields.
Status texts(const char* line, std::initializer_list<TextField> fields) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        for (const TextField& f : fields) r.text(f.key, f.out, f.width);
        return r.status();
    });
}

// The four number members of the software version, in order, each handed to store.
template <class Store>
Status version_numbers(const cJSON* root, Store store) {
    static const char* const keys[4] = {"Plan_version", "Ctrl_version", "Real-time_Kernal1", "Real-time_Kernal2"};
    Reader r(root);
    for (int i = 0; i < 4; ++i) {
        const cJSON* found = r.get(keys[i], Kind::Number);
        if (found == nullptr) return r.status();
        store(i, nq::int_value(found));
    }
    return kParseOk;
}

}  // namespace

int Parser_Get_Arm_Hardware_Version(char* out, char* line) {
    return texts(line, {{"version", out, NQ_HARDWARE_VERSION_BYTES}});
}

int Parser_Get_Arm_Hardware_Version_E(char* out, char* line) { return Parser_Get_Arm_Hardware_Version(out, line); }

int Parser_Get_Arm_Software_Version(char* plan, char* ctrl, char* kernel1, char* kernel2, char* product, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        char* const hex[4] = {plan, ctrl, kernel1, kernel2};
        // Writes upper-case hex without a prefix: 1393 becomes "571". %X expects an unsigned int,
        // hence the cast. Each of the four buffers needs 50 bytes.
        auto as_hex = [&](int i, int value) {
            std::snprintf(hex[i], version_text_bytes, "%X", static_cast<unsigned>(value));
        };
        if (Status status = version_numbers(root, as_hex)) return status;
        // The product name is optional: if it is absent or not text, product stays as it was and
        // the call still succeeds. Callers that don't want it may pass null.
        const cJSON* name = nq::member(root, "Product_version");
        if (cJSON_IsString(name) && product != nullptr) nq::copy_text(product, product_text_bytes, name->valuestring);
        return kParseOk;
    });
}

int Parser_Get_Arm_Software_Version_E(int* plan, int* ctrl, int* kernel1, int* kernel2, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        int* const ints[4] = {plan, ctrl, kernel1, kernel2};
        return version_numbers(root, [&](int i, int value) { *ints[i] = value; });
    });
}

int Parser_Get_Arm_Software_Info(char* line, ArmSoftwareInfo* out) {
    // Must come before the table below, which takes addresses inside *out.
    if (!out) return NQ_ERR_ARGUMENT;
    // Members of nested objects: a missing object or member gives 9, a non-text 11.
    struct Nested {
        const char* parent;
        const char* key;
        char* out;
        std::size_t width;
    };
    const Nested nested[] = {
        {"algorithm_info", "version", out->algorithm_version, sizeof out->algorithm_version},
        {"ctrl_info", "build_time", out->ctrl_build_time, sizeof out->ctrl_build_time},
        {"ctrl_info", "version", out->ctrl_version, sizeof out->ctrl_version},
        {"dynamic_info", "model_version", out->dynamic_model_version, sizeof out->dynamic_model_version},
        {"plan_info", "build_time", out->plan_build_time, sizeof out->plan_build_time},
        {"plan_info", "version", out->plan_version, sizeof out->plan_version},
    };
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        // Unlike in Parser_Get_Arm_Software_Version, a missing Product_version fails the reply
        // here, and none of the nested texts is read.
        r.text("Product_version", out->product_version);
        for (const Nested& n : nested) {
            if (!r.ok()) break;
            // nested works on a separate Reader, so its result has to be fed back into r or the
            // loop would run on and report success. Passing kParseMissing as the wrong-kind status
            // makes a "ctrl_info" that is a string count as a missing one.
            r.fail(r.nested(n.parent, nq::kParseMissing).text(n.key, n.out, n.width).status());
        }
        return r.status();
    });
}

int Parser_Get_High_Ethernet(char* ip, char* mask, char* gateway, char* mac, char* line) {
    return texts(line, {{"ip", ip, network_text_bytes},
                        {"mask", mask, network_text_bytes},
                        {"gateway", gateway, network_text_bytes},
                        {"mac", mac, network_text_bytes}});
}

int Parser_Get_Wired_Net(char* ip, char* mask, char* mac, char* line) {
    return texts(
        line, {{"ip", ip, network_text_bytes}, {"mask", mask, network_text_bytes}, {"mac", mac, network_text_bytes}});
}

int Parser_Get_Wifi_Net(WiFi_Info* out, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        // Buffer widths are deduced from the struct's arrays. Only channel may be absent: a reply
        // without ssid fails with kParseMissing, with ip, mask, mac and mode already stored and
        // channel left alone.
        r.text("ip", out->ip)
            .text("mask", out->mask)
            .text("mac", out->mac)
            .text("mode", out->mode)
            .text("ssid", out->ssid)
            .text("password", out->password)
            .when_present("channel", [&](Reader& rr) { rr.integer("channel", &out->channel); });
        return r.status();
    });
}
