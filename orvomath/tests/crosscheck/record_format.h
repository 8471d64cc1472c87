// File format of a recorded stream set: a header, then raw TrackerState
// records. Each stream holds its starting record followed by the record as
// left after every All_Calc_Orvo call.
#ifndef ORVO_CROSSCHECK_RECORD_FORMAT_H
#define ORVO_CROSSCHECK_RECORD_FORMAT_H

#include <cstdint>

namespace orvo_cross {

constexpr char kMagic[8] = {'O', 'R', 'V', 'O', 'R', 'E', 'C', '1'};

struct FileHeader {
    char magic[8];
    uint32_t record_size;  // sizeof(TrackerState)
    uint32_t stream_count;
    uint32_t records_per_stream;  // 1 starting record + one per call
    uint32_t zero;
};
static_assert(sizeof(FileHeader) == 24, "FileHeader size");

}  // namespace orvo_cross

#endif
