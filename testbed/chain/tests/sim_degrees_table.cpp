// Nodair's ToSimDegrees on single-precision values read as bit patterns:
// one hexadecimal pattern per line in, "input result" patterns per line out.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "sim_degrees.h"

int main() {
    char line[64];
    while (std::fgets(line, sizeof(line), stdin) != nullptr) {
        uint32_t bits = 0;
        if (std::sscanf(line, "%" SCNx32, &bits) != 1) {
            std::fprintf(stderr, "sim_degrees_table: not a hexadecimal pattern: %s", line);
            return 2;
        }
        float radians = 0.0f;
        std::memcpy(&radians, &bits, sizeof(radians));
        const float degrees = ToSimDegrees(radians);
        uint32_t out = 0;
        std::memcpy(&out, &degrees, sizeof(out));
        std::printf("%08" PRIx32 " %08" PRIx32 "\n", bits, out);
    }
    return 0;
}
