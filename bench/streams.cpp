/*
 * Picks a sample stream by name and drives a tracker record through it. warm_record initialises
 * the record and makes the first pass; run_pass resets nothing, so a later pass carries on from
 * the state already reached.
 */
#include "streams.h"

#include <stdexcept>

#include "recording.h"

namespace orvo_bench {

std::vector<Sample> named_stream(const std::string& name, const std::string& source_root) {
    if (name == "recording") return recording_samples(source_root + "/data/sensor_data.csv");
    if (name == "synthetic") return head_motion(2500 * 4);
    throw std::runtime_error("unknown stream " + name + " (recording or synthetic)");
}

TrackerState warm_record(const std::vector<Sample>& stream, int mode) {
    TrackerState s;
    init_record(s, mode, ORVO_OPT_ALL);
    run_pass(s, stream);
    return s;
}

void run_pass(TrackerState& s, const std::vector<Sample>& stream) {
    for (const Sample& in : stream) {
        feed(s, in);
        All_Calc_Orvo(&s);
    }
}

}  // namespace orvo_bench
