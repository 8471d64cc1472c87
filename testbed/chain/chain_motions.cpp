// chain_motions: the head motions the chain can run, one per line with its
// duration in seconds. With a name: that motion's line, or a message and
// exit code 1 when the chain knows no such motion.
#include <cstdio>
#include <optional>
#include <string>

#include "head_session.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && std::string(argv[1]) == "--help")) {
        std::fprintf(argc > 2 ? stderr : stdout,
                     "Usage: chain_motions [NAME]\n"
                     "Prints each motion's name and duration (s), or only NAME's.\n");
        return argc > 2 ? 2 : 0;
    }
    if (argc == 2) {
        const std::optional<rig::MotionScript> motion = rig::chain_motion_by_name(argv[1]);
        if (!motion) {
            std::fprintf(stderr, "unknown motion '%s'; the motions are:", argv[1]);
            for (const std::string& name : rig::chain_motion_names()) std::fprintf(stderr, " %s", name.c_str());
            std::fprintf(stderr, "\n");
            return 1;
        }
        std::printf("%s %.3f\n", argv[1], motion->duration());
        return 0;
    }
    for (const std::string& name : rig::chain_motion_names()) {
        std::printf("%s %.3f\n", name.c_str(), rig::chain_motion_by_name(name)->duration());
    }
    return 0;
}
