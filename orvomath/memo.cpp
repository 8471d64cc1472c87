#include "memo.h"

namespace orvo {

bool memos_off = false;

}  // namespace orvo
