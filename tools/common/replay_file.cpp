// replay_file: the replay between files (POSIX: the output appears only when complete).
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "csv_io.h"
#include "output_file.h"
#include "replay.h"

namespace rig {

ReplaySummary replay_file(const std::string& input_path, const std::string& output_path, const ReplayOptions& options) {
    if (output_path == "-" ? same_file_as_descriptor(input_path, STDOUT_FILENO) : same_file(input_path, output_path))
        throw ReplayError("input " + input_path + " and output " + output_path +
                          " are the same file: the replay would destroy the recording");
    std::ifstream in(input_path, std::ios::binary);
    if (!in) throw ReplayError("cannot open " + input_path);
    try {
        if (output_path == "-") return replay_stream(in, std::cout, options);
        AtomicOutputFile out(output_path);
        const ReplaySummary summary = replay_stream(in, out.stream(), options);
        out.commit();
        return summary;
    } catch (const CsvError& e) {
        throw ReplayError(input_path + " " + e.what());
    } catch (const ReplayError& e) {
        const std::string what = e.what();
        if (what.rfind("cannot write", 0) == 0) throw ReplayError(what + " (" + output_path + ")");
        throw ReplayError(input_path + ": " + what);
    } catch (const std::runtime_error& e) {
        throw ReplayError(e.what());
    }
}

}  // namespace rig
