// Cuts the bytes from the serial port into lines (LF, CR or CR LF ends
// one). The text before the first line end after a (re)start is dropped,
// since the port may have been opened in the middle of a line; a line
// longer than the buffer is dropped whole and counted.
#ifndef DIYHEADSET_LINE_ASSEMBLER_H
#define DIYHEADSET_LINE_ASSEMBLER_H

#include <stddef.h>

namespace diy {

class LineAssembler {
public:
    static const size_t kMaxLine = 255;

    // Forget any partial line and wait for the next line end.
    void Restart();

    // Takes bytes up to and including the next line end, or all of them.
    // Returns the number taken; *line is the complete line (without its
    // line end, NUL-terminated) or null when none is complete yet.
    size_t Take(const char* bytes, size_t count, const char** line);

    unsigned long overlong_lines() const { return overlong_; }

private:
    char buffer_[kMaxLine + 1] = {};
    size_t length_ = 0;
    bool synced_ = false;
    bool overflow_ = false;
    bool after_cr_ = false;
    unsigned long overlong_ = 0;
};

}  // namespace diy

#endif
