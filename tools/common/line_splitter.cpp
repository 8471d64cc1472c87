/*
 * Assembles lines from single bytes, with flags carrying the state between calls. A finished line
 * stays readable until the next line's first byte arrives, when start_line clears it.
 */
#include "line_splitter.h"

namespace rig {

void LineSplitter::start_line() {
    if (ended_) {
        text_.clear();
        too_long_ = false;
        length_ = 0;
        ended_ = false;
    }
    if (!in_line_) {
        in_line_ = true;
        ++line_;
    }
}

LineSplitter::Event LineSplitter::put(char c) {
    if (after_cr_) {
        after_cr_ = false;
        // Returns before start_line, so the LF of a CR LF neither counts as an empty line nor
        // erases the finished text.
        if (c == '\n') return Event::none;
    }
    start_line();
    if (c == '\n' || c == '\r') {
        after_cr_ = c == '\r';
        in_line_ = false;
        ended_ = true;
        return Event::line;
    }
    ++length_;
    if (too_long_) return Event::none;
    if (length_ > kMaxLineBytes) {
        too_long_ = true;
        text_.clear();
        text_.shrink_to_fit();
        return Event::overflow;
    }
    text_.push_back(c);
    return Event::none;
}

bool LineSplitter::finish() {
    if (!in_line_) return false;
    in_line_ = false;
    ended_ = true;
    return true;
}

void LineSplitter::discard_partial() {
    after_cr_ = false;
    if (!in_line_) return;
    in_line_ = false;
    ended_ = true;
    text_.clear();
    too_long_ = false;
}

}  // namespace rig
