// Attaching and releasing the headset object.
#ifndef NODAIR_HEADSET_H
#define NODAIR_HEADSET_H

#include "nodair_state.h"

// Creates the headset object unless there is one, and reports the outcome.
// Blocks until the device library answers.
void AttachHeadset(NodairState& state);
// Destroys the headset object, if any.
void ReleaseHeadset(NodairState& state);

#endif
