// All_Calc_Orvo: restores unsound carried state, guards the sample, then
// runs the stages in their order on one record.
#include "orvomath.h"
#include "sample_guard.h"
#include "stages.h"

extern "C" TrackerState* ORVO_CALL All_Calc_Orvo(TrackerState* p) {
    // Unsound carried values (an overflow, a caller's write) are restored first,
    // so that a gyro_offset the caller forms its increments from recovers even
    // while the increments formed from it are no number.
    if (orvo::carried_state_unsound(*p)) orvo::restore_sound_state(*p);
    // A sample with an input that is no number is not run.
    if (!orvo::inputs_finite(*p)) return p;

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
