// Writing seed inputs for the fuzz harnesses: raw doubles, one file each.
#ifndef ORVO_FUZZ_SEED_FILE_H
#define ORVO_FUZZ_SEED_FILE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace seed_file {

// The eight bytes of v, in the machine's order, appended to out.
inline void put_double(std::vector<uint8_t>& out, double v) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

// The bytes as the file at path; a failure is reported on standard error.
inline void write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace seed_file

#endif
