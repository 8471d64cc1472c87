// When the simulator is taken to be gone: every SimConnect_CallDispatch of
// the last 10 seconds has failed.
#ifndef NODAIR_CONNECTION_WATCH_H
#define NODAIR_CONNECTION_WATCH_H

#include <cstdint>

// How long failed dispatches must go on before the connection counts as lost.
const std::uint32_t CONNECTION_LOST_MS = 10000;

// The current run of failed dispatches, on the 32-bit millisecond tick
// counter (which wraps).
struct DispatchStreak {
    bool failing = false;                // the last dispatch failed
    std::uint32_t firstFailureTick = 0;  // ms tick of the run's first failure
};

inline void NoteDispatchSucceeded(DispatchStreak& streak) { streak.failing = false; }

// Notes a failed dispatch at tick now. True once the run has lasted
// CONNECTION_LOST_MS or more since its first failure.
inline bool NoteDispatchFailed(DispatchStreak& streak, std::uint32_t now) {
    if (!streak.failing) {
        streak.failing = true;
        streak.firstFailureTick = now;
    }
    const std::uint32_t elapsed = now - streak.firstFailureTick;  // wraps with the counter
    return elapsed >= CONNECTION_LOST_MS;
}

#endif
