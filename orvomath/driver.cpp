// All_Calc_Orvo: guards the sample, then runs the stages in their order on
// one record.
#include "orvomath.h"
#include "sample_guard.h"
#include "stages.h"

extern "C" TrackerState* ORVO_CALL All_Calc_Orvo(TrackerState* p) {
    // A sample with an input that is no number is not run: the record stays as it was.
    if (!orvo::inputs_finite(*p)) return p;
    // Carried values that are no number (an overflow, a caller's write) are restored first.
    if (orvo::carried_state_may_be_unsound(*p)) orvo::restore_sound_state(*p);

    Gyro_Calc(p);
    Acc_Calc(p);
    Mag_Calc(p);
    Comp_Calc(p);
    if ((p->calc_options & (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) == (ORVO_OPT_HANDLE | ORVO_OPT_GYRO)) {
        Handle_Calc(p);
    }
    if (ORVO_TWO_FRAME_MODE(p->mode_code)) {
        // Locate_Calc takes the primary angles' sines and cosines from Euler_Conv.
        orvo::PrimaryTrig primary;
        orvo::convert_frames(*p, &primary);
        orvo::locate_full_rotation(*p, primary);
        return p;
    }
    return Locate_Calc(p);
}
