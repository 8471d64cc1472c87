"""Logged rows at their own times onto library samples, as orvo_replay does.

The library assumes 125 samples per second, so either
 - resample: samples on a 125 Hz grid from the first row's time; the
   gyroscope value is the mean rate over the grid interval (the exact
   integral of the linearly interpolated logged rate), accelerometer and
   magnetometer are interpolated linearly; the first sample carries the
   first row's rate; or
 - scale: one sample per row; the gyroscope value is the mean of the row's
   rate and the previous row's, the increment scaled to the real interval
   (period_scale = interval * 125); the first row counts as one period.
A gap longer than max_gap_s is an error; an allowed gap over 10 s is not
filled: the grid starts anew at the row after it.
"""

LIBRARY_RATE = 125.0
MAX_FILLED_GAP = 10.0
MAX_GAP_SAMPLES = 1250
TIMINGS = ("resample", "scale")


class LogTiming:
    """Feeds sink(time, gyro, acc, mag, period_scale) per library sample;
    vectors are lists of three floats. push() raises ValueError for a time
    that does not rise or a gap beyond max_gap_s, naming the row."""

    def __init__(self, sink, timing="resample", rate_hz=None, max_gap_s=1.0):
        self.sink = sink
        self.timing = timing
        self.rate_hz = rate_hz
        self.max_gap_s = max_gap_s
        self.rows = 0
        self.restarts = 0

    def push(self, time, g, a, m):
        t = self.rows / self.rate_hz if self.rate_hz else time
        restart = self.rows == 0
        if self.rows > 0:
            gap = t - self.prev_t
            if not gap > 0.0:
                raise ValueError("index %d: time %.6f s does not come after the previous row's %.6f s" % (self.rows, t, self.prev_t))
            if gap > self.max_gap_s:
                raise ValueError(
                    "index %d: time %.6f s comes %.6f s after the previous row's, more than max_gap_s %g s"
                    % (self.rows, t, gap, self.max_gap_s)
                )
            if gap > MAX_FILLED_GAP:
                restart = True
                self.restarts += 1
        if restart:
            self._start(t, g, a, m)
        elif self.timing == "resample":
            self._resample(t, g, a, m)
        else:
            self._scale(t, g, a, m)
        self.prev = (g, a, m)
        self.prev_t = t
        self.rows += 1

    def _start(self, t, g, a, m):
        self.t0 = t
        self.integral_prev = [0.0, 0.0, 0.0]
        self.integral_emitted = [0.0, 0.0, 0.0]
        self.grid_index = 1
        scale = LIBRARY_RATE / self.rate_hz if self.timing == "scale" and self.rate_hz else 1.0
        self.sink(t, g, a, m, scale)

    def _scale(self, t, g, a, m):
        pg = self.prev[0]
        gyro = [0.5 * (pg[i] + g[i]) for i in range(3)]
        self.sink(t, gyro, a, m, (t - self.prev_t) * LIBRARY_RATE)

    def _resample(self, t, g, a, m):
        pg, pa, pm = self.prev
        prev_t = self.prev_t
        h = t - prev_t
        ip = self.integral_prev
        for _ in range(MAX_GAP_SAMPLES):
            tk = self.t0 + float(self.grid_index) / LIBRARY_RATE
            if tk > t:
                break
            tau = tk - prev_t
            k = tau * tau / (2.0 * h)
            # Integral of the linear rate from the previous row to tk.
            integral = [ip[i] + (tau * pg[i] + k * (g[i] - pg[i])) for i in range(3)]
            emitted = self.integral_emitted
            gyro = [LIBRARY_RATE * (integral[i] - emitted[i]) for i in range(3)]
            s = tau / h
            acc = [pa[i] + s * (a[i] - pa[i]) for i in range(3)]
            mag = [pm[i] + s * (m[i] - pm[i]) for i in range(3)]
            self.sink(tk, gyro, acc, mag, 1.0)
            self.integral_emitted = integral
            self.grid_index += 1
        self.integral_prev = [ip[i] + (0.5 * h) * (pg[i] + g[i]) for i in range(3)]
