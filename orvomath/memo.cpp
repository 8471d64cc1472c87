/*
 * Holds the one process-wide cache switch and each thread's shared angle entries.
 */
#include "memo.h"

namespace orvo {

std::atomic<bool> memos_off{false};
ORVO_THREAD_CACHE FrameTrig frame_trig;

}  // namespace orvo
