/*
 * Gives a board's lines their times in seconds, from their arrival or from a time column, each
 * call measured against what the one before left behind.
 */
#include "line_clock.h"

#include <algorithm>

namespace orvocall {

void ArrivalClock::stamp(double arrival_s, std::size_t count, double* times) {
    if (count == 0) return;
    const double k = static_cast<double>(count);
    double spread = kFirstClockSpread;
    double end = (k - 1.0) * spread;  // the first arrival's, exactly
    if (!started_) {
        start_ = arrival_s - end;
        started_ = true;
        last_ = -kMinStampStep;
    } else {
        spread = std::min(kMaxClockSpread, (arrival_s - start_ - last_) / k);
        end = arrival_s - start_;
    }
    for (std::size_t j = 0; j < count; ++j) {
        const double t = end - static_cast<double>(count - 1 - j) * spread;
        // When a later arrival has the same time as the one before, spread is 0 and t equals
        // last_; the small step still makes the stamps rise.
        times[j] = t > last_ ? t : last_ + kMinStampStep;
        last_ = times[j];
    }
}

double ColumnClock::seconds(double column, double arrival_s, double max_gap_s, bool& switched) {
    const bool was_ms = watch_.milliseconds();
    // The first line has nothing to be compared with. The column's difference stays in raw units,
    // even after the switch to milliseconds.
    if (any_) watch_.observe(column - last_column_, arrival_s - last_arrival_, max_gap_s);
    last_column_ = column;
    last_arrival_ = arrival_s;
    any_ = true;
    switched = watch_.milliseconds() && !was_ms;
    return watch_.milliseconds() ? column / 1000.0 : column;
}

}  // namespace orvocall
