// Mobile base: pending-request commands. The send-and-wait forms wait for the
// reply word equal to their command word; the send-only forms queue.
#include "commands/family.h"
#include "commands/pending.h"
#include "nq_mobile_base.h"
#include "nq_parsers.h"

using namespace nq::cmd;

namespace {

// One command row: its word, its reply code and the parser of its answer.
struct BaseCommand {
    // Sent as the command word and, for the waiting forms, also the word the reply is expected to
    // carry.
    const char* word;
    // Handed to pending() to say which reply the wait is for. It must belong to the same command
    // as word, or the wait would be for another command's answer.
    int key;
    // Turns the reply line into the status that the waiting form returns.
    LineParser parse;
};

// The two direct motion commands have their answers read by Parser_Set_Hand, while the station,
// navigation and charge rows below use Parser_Set_Car_Station.
constexpr BaseCommand kVehicle{"set_vehicle", kKeySetVehicle, Parser_Set_Hand};
constexpr BaseCommand kCarMove{"set_car_move", kKeySetCarMove, Parser_Set_Hand};
// The word is "set_car_speed" although this row serves Set_Car_Station and carries a station as
// well as a speed. Word and key agree with each other, so neither can be renamed alone to match
// the function.
constexpr BaseCommand kStation{"set_car_speed", kKeySetCarSpeed, Parser_Set_Car_Station};
constexpr BaseCommand kNavigationSpeed{"set_car_navigation_speed", kKeySetCarNavigationSpeed, Parser_Set_Car_Station};
constexpr BaseCommand kNavigationMode{"set_car_navigation_mode", kKeySetCarNavigationMode, Parser_Set_Car_Station};
constexpr BaseCommand kCharge{"set_car_charge", kKeySetCarCharge, Parser_Set_Car_Station};
constexpr BaseCommand kStationNum{"set_car_station_num", kKeySetCarStationNum, Parser_Set_Car_Station};

Request one(const BaseCommand& c, const char* key, int value) { return std::move(Request(c.word).integer(key, value)); }
// Members are added in argument order, so k1 precedes k2 in the request.
Request two(const BaseCommand& c, const char* k1, int v1, const char* k2, int v2) {
    return std::move(Request(c.word).integer(k1, v1).integer(k2, v2));
}

// Each waiting form made by the macros ends here, so they share the plain time-out; no travel time
// is added for the base.
Status wait(const BaseCommand& c, int sock, const Request& r) { return pending(sock, r, c.key, c.parse, out_time()); }

template <class B, class N>
Status base(int sock, bool block, B&& blocking, N&& sending) {
    // NQ_OK fills the place of the argument check, since these commands take only ints.
    // Get_Car_State puts its pointer check in the same position.
    return dispatch(kPendingGuards, sock, NQ_OK, block, std::forward<B>(blocking), std::forward<N>(sending));
}

}  // namespace

// Rows: the dispatcher, its send-and-wait and its send-only form, the command
// and its members in wire order.
#define NQ_BASE_COMMAND_1(Dispatcher, BlockForm, SendOnlyForm, row, key)                             \
    int BlockForm(int sock, int a) { return wait(row, sock, one(row, key, a)); }                     \
    int SendOnlyForm(int sock, int a) { return send_only(sock, one(row, key, a)); }                  \
    int Dispatcher(int sock, int a, bool block) {                                                    \
        return base(                                                                                 \
            sock, block, [&] { return BlockForm(sock, a); }, [&] { return SendOnlyForm(sock, a); }); \
    }
// Makes three functions from one row, with a stored under k1 and b under k2. For example,
// Set_Car_Station(sock, 3, 50, true) reaches Set_Car_Station_Block, which sends "set_car_speed"
// with station 3 and speed 50 and waits under kKeySetCarSpeed. With false the same request is only
// sent.
#define NQ_BASE_COMMAND_2(Dispatcher, BlockForm, SendOnlyForm, row, k1, k2)                                \
    int BlockForm(int sock, int a, int b) { return wait(row, sock, two(row, k1, a, k2, b)); }              \
    int SendOnlyForm(int sock, int a, int b) { return send_only(sock, two(row, k1, a, k2, b)); }           \
    int Dispatcher(int sock, int a, int b, bool block) {                                                   \
        return base(                                                                                       \
            sock, block, [&] { return BlockForm(sock, a, b); }, [&] { return SendOnlyForm(sock, a, b); }); \
    }

// The order of the two member names fixes the meaning of the public parameters: the first int of
// Set_Vehicle is "speed", the second "angular". Swapping the names would still compile.
NQ_BASE_COMMAND_2(Set_Vehicle, Set_Vehicle_Block, Set_Vehicle_NonBlock, kVehicle, "speed", "angular")
NQ_BASE_COMMAND_2(Set_Car_Move, Set_Car_Move_Block, Set_Car_Move_NonBlock, kCarMove, "linear_speed", "angular_speed")
NQ_BASE_COMMAND_2(Set_Car_Station, Set_Car_Station_Block, Set_Car_Station_NonBlock, kStation, "station", "speed")
NQ_BASE_COMMAND_1(Set_Car_Navigation_Speed, Set_Car_Navigation_Speed_Block, Set_Car_Navigation_Speed_NonBlock,
                  kNavigationSpeed, "speed")
NQ_BASE_COMMAND_1(Set_Car_Navigation_Mode, Set_Car_Navigation_Mode_Block, Set_Car_Navigation_Mode_NonBlock,
                  kNavigationMode, "mode")
NQ_BASE_COMMAND_1(Set_Car_Charge, Set_Car_Charge_Block, Set_Car_Charge_NonBlock, kCharge, "charge_state")
NQ_BASE_COMMAND_1(Set_Car_Station_Num, Set_Car_Station_Num_Block, Set_Car_Station_Num_NonBlock, kStationNum,
                  "station_num")

int Get_Car_State_Block(int sock, int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                        int* station_num) {
    // Checked before anything is sent, because the parser at the end writes through all six
    // pointers.
    if (Status st = need(battery_volume, voltage, current, car_err, car_state, station_num)) return st;
    char line[NQ_PENDING_TEXT_BYTES];
    // No parser is given, so the reply text is collected in line instead. The parser for this
    // answer fills six outputs and is called here itself, and only after a successful wait; when
    // the wait fails, this function leaves the outputs untouched.
    const Status st = pending(sock, Request("get_car_state"), kKeyGetCarState, nullptr, out_time(), line);
    return st != NQ_OK ? st
                       : Parser_Get_Car_State(battery_volume, voltage, current, car_err, car_state, station_num, line);
}
int Get_Car_State(int sock, int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                  int* station_num) {
    // There is no send-only form to choose, so a single callable is passed. The pointer check is
    // evaluated before dispatch is entered and handed over as a finished status.
    return dispatch(kPendingGuards, sock, need(battery_volume, voltage, current, car_err, car_state, station_num), [&] {
        return Get_Car_State_Block(sock, battery_volume, voltage, current, car_err, car_state, station_num);
    });
}
