// Not built yet.
#include "rest_learning.h"

namespace orvo {

void learn_offsets_at_rest(TrackerState&) {}

}  // namespace orvo
