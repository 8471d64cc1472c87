/*
 * Splits a byte stream into lines in one reused buffer, keeping its state between calls. Call Take
 * again with the rest until all bytes are taken, and use each line before the next call, which may
 * overwrite it.
 */
#include "line_assembler.h"

namespace diy {

void LineAssembler::Restart() {
    length_ = 0;
    synced_ = false;
    overflow_ = false;
    after_cr_ = false;
}

size_t LineAssembler::Take(const char* bytes, size_t count, const char** line) {
    *line = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        // LF, CR or CR LF ends a line.
        const bool lf_of_crlf = after_cr_ && c == '\n';
        // Kept across calls, so a CR ending one read and an LF starting the next remain one line
        // end.
        after_cr_ = c == '\r';
        if (lf_of_crlf) continue;
        if (c != '\n' && c != '\r') {
            if (!synced_) continue;
            if (length_ < kMaxLine)
                buffer_[length_++] = c;
            else
                overflow_ = true;
            continue;
        }
        const bool complete = synced_ && !overflow_;
        if (synced_ && overflow_) ++overlong_;
        synced_ = true;
        overflow_ = false;
        buffer_[length_] = '\0';
        length_ = 0;
        if (complete) {
            *line = buffer_;
            return i + 1;
        }
    }
    return count;
}

}  // namespace diy
