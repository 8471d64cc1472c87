// Rest detection and gyroscope offset learning (step 4 of Comp_Calc).
#ifndef ORVOMATH_REST_LEARNING_H
#define ORVOMATH_REST_LEARNING_H

#include "orvomath.h"

namespace orvo {

void learn_offsets_at_rest(TrackerState& s);

}  // namespace orvo

#endif
