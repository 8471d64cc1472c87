// One-entry caches of math-library results, one per call site, keyed by the
// exact bits of the arguments: an angle that did not change since that
// site's last call gets the result it got then, bit for bit. They hold no
// record's data (any record with the same argument gets the same result)
// and live outside the records, one set per thread (ORVO_THREAD_CACHE), so
// that calls on separate threads never touch each other's entries. Each
// source groups its entries in one per-thread object, which a function
// reaches once (a MinGW build looks thread-local objects up by a call).
#ifndef ORVOMATH_MEMO_H
#define ORVOMATH_MEMO_H

#include <stdint.h>

#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define ORVO_THREAD_CACHE __thread
#else
#define ORVO_THREAD_CACHE thread_local
#endif

namespace orvo {

// The address of this thread's object, looked up once: the compiler may not
// look it up again at each use (a call to __tls_get_addr in the shared
// library, to __emutls_get_address under MinGW).
template <typename T>
inline T& this_thread(T& cache) {
    T* p = &cache;
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(p));
#endif
    return *p;
}

// Internal hook (not exported): the tests and the call log turn the caches
// off, so that every call is made; they keep being filled.
extern std::atomic<bool> memos_off;
inline void turn_memos_off(bool off) { memos_off.store(off, std::memory_order_relaxed); }
inline bool memos_are_off() { return memos_off.load(std::memory_order_relaxed); }

inline uint64_t argument_bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline bool memo_hit(uint64_t key, uint64_t bits) { return key == bits && !memos_are_off(); }

struct SinCos {
    double sin, cos;
};

// sin(+0) = +0, cos(+0) = 1 and tan(+0) = +0 exactly, so +0 is a true entry
// to start from (here and in AngleTrigMemo).
struct CosMemo {
    uint64_t key = 0;
    double cos = 1;
};

inline double memo_cos(CosMemo& m, double x) {
    const uint64_t b = argument_bits(x);
    if (!memo_hit(m.key, b)) {
        m.key = b;
        m.cos = std::cos(x);
    }
    return m.cos;
}

// Sine, cosine and tangent of one angle, each taken when a site first asks
// for it. One entry per call site, or one shared by every site that takes
// the trigonometry of the same orientation angle, so that a stage finds what
// an earlier stage (or the previous sample's last stage) took of an angle
// that did not change in between. Sine and cosine are taken together, as
// the sites take them.
struct AngleTrigMemo {
    uint64_t key = 0;
    double sin = 0, cos = 1, tan = 0;
    bool has_sin_cos = true, has_cos = true, has_tan = true;
};

inline void memo_enter(AngleTrigMemo& m, double x) {
    const uint64_t b = argument_bits(x);
    if (memo_hit(m.key, b)) return;
    m.key = b;
    m.has_sin_cos = m.has_cos = m.has_tan = false;
}

inline SinCos memo_sin_cos(AngleTrigMemo& m, double x) {
    memo_enter(m, x);
    if (!m.has_sin_cos) {
        m.sin = std::sin(x);
        m.cos = std::cos(x);
        m.has_sin_cos = m.has_cos = true;
    }
    return {m.sin, m.cos};
}

inline void memo_cos_tan(AngleTrigMemo& m, double x, double& c, double& t) {
    memo_enter(m, x);
    if (!m.has_cos) {
        m.cos = std::cos(x);
        m.has_cos = true;
    }
    if (!m.has_tan) {
        m.tan = std::tan(x);
        m.has_tan = true;
    }
    c = m.cos;
    t = m.tan;
}

// The shared entries of each frame's three orientation angles.
struct FrameTrigMemo {
    AngleTrigMemo roll, pitch, yaw;
};
struct FrameTrig {
    FrameTrigMemo primary, alternate;
};
extern ORVO_THREAD_CACHE FrameTrig frame_trig;

// Any one-argument function f: the entry starts as x = +0 with f(+0),
// which the site gives.
struct ValueMemo {
    uint64_t key;
    double value;
};

template <typename F>
inline double memo_value(ValueMemo& m, double x, F f) {
    const uint64_t b = argument_bits(x);
    if (!memo_hit(m.key, b)) {
        m.key = b;
        m.value = f(x);
    }
    return m.value;
}

// atan2(+0, +0) = +0.
struct Atan2Memo {
    uint64_t key_y = 0, key_x = 0;
    double value = 0;
};

inline double memo_atan2(Atan2Memo& m, double y, double x) {
    const uint64_t by = argument_bits(y), bx = argument_bits(x);
    if (!(memo_hit(m.key_y, by) && m.key_x == bx)) {
        m.key_y = by;
        m.key_x = bx;
        m.value = std::atan2(y, x);
    }
    return m.value;
}

}  // namespace orvo

#endif
