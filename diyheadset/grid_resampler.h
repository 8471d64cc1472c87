// Turns timed sensor readings into the library's samples on a grid of 125
// per second from the first reading's time: the gyroscope value of a grid
// sample is the mean rate over its interval (the exact integral of the
// linearly interpolated rate), accelerometer and magnetometer are
// interpolated linearly, and the first sample carries the first reading.
// A reading whose time does not rise, or comes more than kMaxGap after the
// previous one (a board restarted or paused), starts a new grid there.
// Allocates nothing; each reading yields the grid samples up to its time.
#ifndef DIYHEADSET_GRID_RESAMPLER_H
#define DIYHEADSET_GRID_RESAMPLER_H

namespace diy {

struct GridSample {
    double time_s = 0.0;
    double gyro_dps[3] = {};  // mean rate over the sample's interval
    double acc_g[3] = {};
    double mag[3] = {};
};

struct TimedReading {
    double time_s = 0.0;
    double gyro_dps[3] = {};
    double acc_g[3] = {};
    double mag[3] = {};
};

class GridResampler {
public:
    static constexpr double kRate = 125.0;  // library samples per second
    static constexpr double kMaxGap = 1.0;  // seconds

    using Sink = void (*)(void* context, const GridSample& sample);
    GridResampler(Sink sink, void* context) : sink_(sink), context_(context) {}

    void Push(const TimedReading& reading);
    // The next reading starts a new grid.
    void Restart() { started_ = false; }
    unsigned long restarts() const { return restarts_; }

private:
    void Start(const TimedReading& reading);

    Sink sink_;
    void* context_;
    bool started_ = false;
    unsigned long restarts_ = 0;
    TimedReading prev_;
    double t0_ = 0.0;
    unsigned long grid_index_ = 0;
    double integral_prev_[3] = {};     // degrees turned from t0_ to prev_.time_s
    double integral_emitted_[3] = {};  // degrees turned from t0_ to the last grid sample
};

}  // namespace diy

#endif
