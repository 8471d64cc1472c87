// Splits a byte stream into lines of bounded length: a line longer than
// kMaxLineBytes is never held whole, only counted to its end.
#ifndef RIG_LINE_SPLITTER_H
#define RIG_LINE_SPLITTER_H

#include <cstddef>
#include <string>

namespace rig {

constexpr std::size_t kMaxLineBytes = 64 * 1024;

class LineSplitter {
public:
    enum class Event {
        none,      // the byte was taken
        line,      // a line ended (text() and too_long() tell what it held)
        overflow,  // the current line just grew past kMaxLineBytes
    };

    // One byte of input; LF, CR or CR LF ends a line.
    Event put(char c);
    // End of input: true if an unterminated last line is there.
    bool finish();
    // Forgets a partly received line (a reopened device).
    void discard_partial();

    // The last completed line (empty when it was too long).
    const std::string& text() const { return text_; }
    bool too_long() const { return too_long_; }
    // 1-based number of the last completed line, or of the line being
    // received after an overflow.
    std::size_t line_number() const { return line_; }

private:
    void start_line();

    std::string text_;
    std::size_t length_ = 0;
    std::size_t line_ = 0;
    bool in_line_ = false;
    bool too_long_ = false;
    bool ended_ = true;
    bool after_cr_ = false;  // a LF next belongs to this CR
};

}  // namespace rig

#endif
