// Second-generation parsers that differ from their first-generation namesakes,
// and those without one.
#include <cstdio>

#include "link/parser_rules.h"
#include "nq_parsers.h"
#include "nq_parsers_struct.h"
#include "nq_status.h"

using nq::AckForm;
using nq::Kind;
using nq::kParseBadKind;
using nq::kParseMissing;
using nq::kParseOk;
using nq::Status;
using nq::with_reply;

namespace {

// One member of any kind, its integer view stored; absent: `missing`.
Status any_int(const char* line, const char* key, int* out, Status missing = kParseMissing) {
    // Kind::Any accepts whatever is present, so the kParseOk given as wrong_kind is never
    // returned. A value that is not a number is still stored by its integer view: true as 1, a
    // text as 0.
    return with_reply(line, [&](const cJSON* root) {
        return nq::read_into(root, key, out, nq::as_int, Kind::Any, kParseOk, missing);
    });
}

// An optional member of any kind; the line only has to be JSON.
Status optional_int(const char* line, const char* key, int* out) {
    return with_reply(line, [&](const cJSON* root) {
        // An absent key also gives 0 and leaves *out alone, so only a value preset by the caller
        // tells the two cases apart. Unlike read_into, this writes without a null test, so out has
        // to be valid.
        if (const cJSON* item = nq::member(root, key)) *out = nq::int_value(item);
        return kParseOk;
    });
}

// Digital values in their low 8 bits, then the analog values, both required.
Status io_lists(const char* line, const char* digital_key, uint8_t* digital, const char* analog_key, float* analog) {
    return with_reply(line, [&](const cJSON* root) {
        // The cast keeps the value modulo 256: 1 stays 1, and 300 becomes 44.
        auto low8 = [](const cJSON* item) { return static_cast<uint8_t>(nq::int_value(item)); };
        // At most 4 values are stored and a shorter list is accepted, leaving the rest of the
        // output as it was. If the analog list then fails, the digital values are already stored.
        if (Status status = nq::read_array(root, digital_key, digital, 4, low8)) return status;
        return nq::read_array(root, analog_key, analog, 4, nq::as_milli);
    });
}

// Integer view through a float and back, as the controller's own values are.
int via_float(const cJSON* item) { return static_cast<int>(static_cast<float>(nq::int_value(item))); }

}  // namespace

int Parser_Get_Collision_Stage_E(int* out, char* line) { return any_int(line, "collision_stage", out); }
int Parser_Get_Tool_Software_Version_E(int* out, char* line) { return any_int(line, "version", out); }
// A missing mode gives 8 here, not the 9 of the two getters above.
int Parser_Get_Arm_Run_Mode_NC_E(char* line, int* mode) { return any_int(line, "mode", mode, kParseBadKind); }
int Parser_Get_Update_scale_E(char* line, int* scale) { return optional_int(line, "scale", scale); }
int Parser_Get_Popup_E(char* line, int* content) { return optional_int(line, "content", content); }

int Parser_Get_read_coils_E(char* line, int* out) {
    return with_reply(line, [&](const cJSON* root) {
        // Only an explicit false refuses, with 1 and *out untouched; without "read_state" the data
        // is still read. If "data" is an array, its integer view 0 is stored, not its elements.
        if (cJSON_IsFalse(nq::member(root, "read_state"))) return nq::kParseRefused;
        return nq::read_into(root, "data", out, nq::as_int, Kind::Any, kParseOk, kParseBadKind);
    });
}

int Parser_IO_Input_E(char* line, uint8_t* DI, float* AI) { return io_lists(line, "DI", DI, "AI", AI); }
int Parser_IO_Output_E(char* line, uint8_t* DO, float* AO) { return io_lists(line, "DO", DO, "AO", AO); }

int Parser_Get_IO_State_NC_E(char* line, int* io_mode, int* io_state) {
    return with_reply(line, [&](const cJSON* root) {
        // A float holds 24 significant bits, so 16777217 is stored as 16777216; smaller values
        // pass unchanged.
        if (Status status = nq::read_into(root, "IO_Mode", io_mode, via_float, Kind::Any)) return status;
        return nq::read_into(root, "IO_state", io_state, via_float, Kind::Any);
    });
}

int Parser_Get_Force_Data_E(char* line, float* force_data) {
    return with_reply(line, [&](const cJSON* root) {
        // Divides in double precision before narrowing: -1500 becomes -1.5. Fewer than 6 elements
        // still give 0.
        return nq::read_array(root, "force_data", force_data, 6,
                              [](const cJSON* item) { return nq::double_div(item, 1000.0); });
    });
}

int Parser_Set_Force_Sensor_E(char* line) {
    // A null line is replaced by an empty text, as printf with %s must not be given a null
    // pointer.
    std::printf(" >>>>>>> Parser_Set_Force_Sensor:%s\r\n", line ? line : "");
    return Parser_Set_Force_Sensor(line);
}

int Parser_Get_Fz_E(char* line, float* Fz) {
    return with_reply(line, [&](const cJSON* root) {
        // A false "set_state" is reported as 9, the same as a line that is not JSON, while a
        // missing "Fz" gives 8. An "Fz" that is not a number stores 0.0 and succeeds.
        if (cJSON_IsFalse(nq::member(root, "set_state"))) return kParseMissing;
        return nq::read_into(
            root, "Fz", Fz, [](const cJSON* item) { return nq::double_value(item); }, Kind::Any, kParseOk,
            kParseBadKind);
    });
}

int Parser_Get_Lift_Speed_E(int* height, int* current, int* err_flag, char* line) {
    return with_reply(line, [&](const cJSON* root) {
        // If "current" is missing, height is already stored and err_flag is left alone.
        return nq::read_fields<int>(root, {{"height", height}, {"current", current}, {"err_flag", err_flag}},
                                    nq::as_int);
    });
}

// Judged on the verdict member, not on the text "true" anywhere in the line.
int Parser_SendFile_E(char* line) {
    // Every failure becomes 16, including a line that is not JSON (9) and a verdict of the wrong
    // kind (11).
    const Status status = nq::parse_ack(line, "project_state", AckForm::E) == kParseOk ? kParseOk : NQ_ERR_PATH_INVALID;
    if (status != kParseOk) std::printf("Parser_SendFile: %s\r\n", line ? line : "");
    return status;
}

// Form C lets a version number under the key count as success; only false or a missing key fails.
int Parser_Set_Lift_Version_E(char* line) { return nq::parse_ack(line, "lift_version", AckForm::C); }
int Parser_Set_Sale_Version_E(char* line) { return nq::parse_ack(line, "sale_version", AckForm::C); }
int Parser_Run_UpdateSoftware_E(char* line) { return nq::parse_ack(line, "update_state", AckForm::E); }
int Parser_Set_Arm_Run_Mode_NC_E(char* line) { return nq::parse_ack(line, "mode", AckForm::D); }

int Parser_Save_Drag_Teach_File_Block_NC_E(char* line, int* point_total) {
    return with_reply(line, [&](const cJSON* root) {
        // The total is optional, but once present it has to be a number, or 11 is returned before
        // the verdict is looked at.
        if (nq::member(root, "total_num")) {
            if (Status status = nq::read_into(root, "total_num", point_total, nq::as_int)) return status;
        }
        const cJSON* saved = nq::member(root, "save_state");
        if (!saved) return kParseMissing;
        if (!cJSON_IsFalse(saved)) return kParseOk;
        // The total is read back through point_total, so without "total_num" the caller's earlier
        // value decides; preset it to 0. A false verdict with a total of 120 gives 1, with 0 or a
        // null pointer NQ_ERR_SAVE_REFUSED.
        const int announced = point_total ? *point_total : 0;
        return announced != 0 ? nq::kParseRefused : Status(NQ_ERR_SAVE_REFUSED);
    });
}
