// The two sample streams the ratio bench and the call log share: the
// shipped recording and the synthetic head motion, each run once to warm a
// record up and then timed pass by pass.
#ifndef ORVO_BENCH_STREAMS_H
#define ORVO_BENCH_STREAMS_H

#include <string>
#include <vector>

#include "head_motion.h"

namespace orvo_bench {

// "recording" (data/sensor_data.csv under source_root) or "synthetic"
// (four passes of the motion script); throws std::runtime_error otherwise.
std::vector<Sample> named_stream(const std::string& name, const std::string& source_root);

// A record of the mode (calc_options 15) after one pass of the stream.
TrackerState warm_record(const std::vector<Sample>& stream, int mode);

// One pass: each sample's inputs written, then All_Calc_Orvo.
void run_pass(TrackerState& s, const std::vector<Sample>& stream);

}  // namespace orvo_bench

#endif
