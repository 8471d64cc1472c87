// All_Calc_Orvo: runs the stages in their order on one record.
#include "orvomath.h"
#include "stages.h"

extern "C" TrackerState* ORVO_CALL All_Calc_Orvo(TrackerState* p) {
    Gyro_Calc(p);
    Acc_Calc(p);
    Mag_Calc(p);
    Comp_Calc(p);
    if ((p->calc_options & (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) == (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) {
        Handle_Calc(p);
    }
    if (p->mode_code == ORVO_MODE_511 || p->mode_code == ORVO_MODE_1023) {
        // Locate_Calc takes the primary angles' sines and cosines from Euler_Conv.
        orvo::PrimaryTrig primary;
        orvo::convert_frames(*p, &primary);
        orvo::locate_full_rotation(*p, primary);
        return p;
    }
    return Locate_Calc(p);
}
