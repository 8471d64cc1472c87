// All_Calc_Orvo: runs the stages in their order on one record.
#include "orvomath.h"

extern "C" TrackerState* ORVO_CALL All_Calc_Orvo(TrackerState* p) {
    Gyro_Calc(p);
    Acc_Calc(p);
    Mag_Calc(p);
    Comp_Calc(p);
    if ((p->calc_options & (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) == (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) {
        Handle_Calc(p);
    }
    if (p->mode_code == ORVO_MODE_511 || p->mode_code == ORVO_MODE_1023) {
        Euler_Conv(p);
    }
    return Locate_Calc(p);
}
