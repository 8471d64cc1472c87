/*
 * Holds the process-wide storage for memo.h's switch and shared frame trigonometry.
 */
#include "memo.h"

namespace orvo {

bool memos_off = false;
FrameTrigMemo primary_frame_trig, alternate_frame_trig;

}  // namespace orvo
