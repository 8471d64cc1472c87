// Output files that appear only when complete, and the checks around them:
// the same file as the input, and the partial file on a fatal signal.
#ifndef RIG_OUTPUT_FILE_H
#define RIG_OUTPUT_FILE_H

#include <ostream>
#include <stdexcept>
#include <string>

#include "fd_output_buffer.h"

namespace rig {

// Writes into a new file of its own beside the target, "<path>.XXXXXXXX.partial"
// (a random name, created exclusively and never through a link), and renames
// it to the target on commit(); destroying it uncommitted removes that file,
// so an earlier file at the target stays as it was and no other file is
// touched. Two writers of one target each write their own file; the last
// commit wins. A target that exists and is not a regular file (a device such
// as /dev/stdout, a pipe) is written directly. While a partial file exists,
// SIGINT and SIGTERM remove it (see remove_partial_file_on_signals).
//
// With replace false the target is never replaced: commit() fails with
// OutputExists if anything is at the target at that moment (a file, a
// device, a link, also a dangling one), and the target is never written
// directly.
class OutputExists : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AtomicOutputFile {
public:
    explicit AtomicOutputFile(std::string path, bool replace = true);  // throws std::runtime_error
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    std::ostream& stream() { return out_; }
    // Throws std::runtime_error with the reason if anything written so far failed.
    void check_written();
    void commit();  // throws std::runtime_error
    const std::string& temp_path() const { return temp_; }

private:
    void move_no_replace();
    std::string path_, temp_;
    bool replace_ = true;
    bool direct_ = false;
    FdOutputBuffer buffer_;
    std::ostream out_;
    bool committed_ = false;
};

// Installs handlers for SIGINT and SIGTERM that remove the partial file of
// the AtomicOutputFile alive at the time and then end the process by the
// same signal (exit status non-zero).
void remove_partial_file_on_signals();

// True if both paths exist and name the same file (device and inode).
bool same_file(const std::string& a, const std::string& b);
// True if path exists and is the file open as descriptor fd.
bool same_file_as_descriptor(const std::string& path, int fd);
// True if both descriptors are open on one regular file.
bool same_regular_file(int a, int b);

}  // namespace rig

#endif
