/*
 * Puts both shared window counters back to 28 and hands the filling and checking of reserved areas
 * to orvo_testkit.
 */
#include "test_support.h"

#include "record_fields.h"
#include "window_counter.h"

namespace orvo_test {

void reset_windows() {
    orvo::acc_window = 28;
    orvo::mag_window = 28;
}

void fill_reserved(TrackerState& s, uint8_t pattern) { orvo_testkit::fill_reserved(s, pattern); }

bool reserved_intact(const TrackerState& s, uint8_t pattern) { return orvo_testkit::reserved_intact(s, pattern); }

}  // namespace orvo_test
