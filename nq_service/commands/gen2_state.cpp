// Library-wide values of the second generation and their accessors. Nothing in
// the library advances the update progress or raises the save flag: the
// controller reports neither.
#include "link/shared_int.h"
#include "nq_gen2.h"
#include "nq_status.h"

int m_update_scale = 0;
int drag_teach_flag = 0;
int m_is_popup = 0;
int m_popup_pos = 0;

int Get_Update_Scale_E(int* scale) {
    if (scale == nullptr) return NQ_ERR_ARGUMENT;
    *scale = nq::load_shared(m_update_scale);
    return NQ_OK;
}

void Cancle_Save_Trajectory_E() { nq::store_shared(drag_teach_flag, 0); }

int Get_Save_Trajectory_Flag_E(int* flag) {
    if (flag == nullptr) return NQ_ERR_ARGUMENT;
    *flag = nq::load_shared(drag_teach_flag);
    return NQ_OK;
}

void Set_Popup_State_E(int is_popup, int popup_pos) {
    nq::store_shared(m_is_popup, is_popup);
    nq::store_shared(m_popup_pos, popup_pos);
}

int Get_Popup_State_E(int* is_popup, int* popup_pos) {
    if (is_popup == nullptr || popup_pos == nullptr) return NQ_ERR_ARGUMENT;
    *is_popup = nq::load_shared(m_is_popup);
    *popup_pos = nq::load_shared(m_popup_pos);
    return NQ_OK;
}
