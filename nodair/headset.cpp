#include "headset.h"

#include "messages.h"

void AttachHeadset(NodairState& state) {
    if (state.headset != nullptr) {
        return;
    }
    // The class's operator new is non-throwing, so a null result skips the
    // constructor and leaves the headset null.
    state.headset = new KestoDevice;
    ShowMessage(state.headset != nullptr ? MSG_HEADSET_CONNECTED : MSG_HEADSET_FAILED);
}

void ReleaseHeadset(NodairState& state) {
    if (state.headset != nullptr) {
        delete state.headset;  // the destructor, then the class's operator delete
        state.headset = nullptr;
    }
}
