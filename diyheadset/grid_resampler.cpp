/*
 * Takes neighbouring readings in pairs and emits the grid times that fall between them. Gyroscope
 * samples are differences of a running integral, so within one grid no rotation is lost or counted
 * twice, however the readings are spaced. Push hands the first reading, and one after a break, to
 * Start; the sink is called from inside both.
 */
#include "grid_resampler.h"

namespace diy {

void GridResampler::Start(const TimedReading& reading) {
    t0_ = reading.time_s;
    for (int i = 0; i < 3; ++i) {
        integral_prev_[i] = 0.0;
        integral_emitted_[i] = 0.0;
    }
    GridSample s;
    s.time_s = reading.time_s;
    for (int i = 0; i < 3; ++i) {
        s.gyro_dps[i] = reading.gyro_dps[i];
        s.acc_g[i] = reading.acc_g[i];
        s.mag[i] = reading.mag[i];
    }
    sink_(context_, s);
    grid_index_ = 1;
    prev_ = reading;
    started_ = true;
}

void GridResampler::Push(const TimedReading& row) {
    // Written as a negation so that a NaN time also starts a new grid.
    if (started_ && !(row.time_s > prev_.time_s && row.time_s - prev_.time_s <= kMaxGap)) {
        started_ = false;
        ++restarts_;
    }
    if (!started_) {
        Start(row);
        return;
    }
    const double t = row.time_s;
    const double h = t - prev_.time_s;
    while (true) {
        // Computed from the index rather than summed, so rounding does not build up.
        const double tk = t0_ + static_cast<double>(grid_index_) / kRate;
        if (tk > t) break;
        const double tau = tk - prev_.time_s;
        GridSample s;
        s.time_s = tk;
        for (int i = 0; i < 3; ++i) {
            const double a = prev_.gyro_dps[i];
            const double b = row.gyro_dps[i];
            // Integral of the linear rate from the previous reading to tk.
            const double part = tau * a + (tau * tau / (2.0 * h)) * (b - a);
            const double integral = integral_prev_[i] + part;
            // For rates of 0 at 0 s and 100 at 0.01 s, the grid time 0.008 s has turned 0.32
            // degrees, which gives 125 * 0.32 = 40 deg/s.
            s.gyro_dps[i] = kRate * (integral - integral_emitted_[i]);
            integral_emitted_[i] = integral;
            const double u = tau / h;
            s.acc_g[i] = prev_.acc_g[i] + u * (row.acc_g[i] - prev_.acc_g[i]);
            s.mag[i] = prev_.mag[i] + u * (row.mag[i] - prev_.mag[i]);
        }
        sink_(context_, s);
        ++grid_index_;
    }
    for (int i = 0; i < 3; ++i)
        integral_prev_[i] = integral_prev_[i] + (0.5 * h) * (prev_.gyro_dps[i] + row.gyro_dps[i]);
    prev_ = row;
}

}  // namespace diy
