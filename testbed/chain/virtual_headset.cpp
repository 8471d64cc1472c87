// Virtual headset: a KestoDevice_DLL.dll whose head is the rig's simulated
// one. Each poll advances the head motion, the sensors and the driver's
// Orvomath record to the time since the first poll, at the sensors' 125
// samples per second, and serves the driver's orientation (primary frame,
// radians). Test equipment, like the plain stand-in: it reads
//   ORVO_CHAIN_MOTION  a rig motion name, or "check" (default "standard")
//   ORVO_CHAIN_SEED    the run's seed (default 1)
//   ORVO_CHAIN_LOG     Windows path of the per-poll log: time, true and
//                      served attitude (CSV)
// and logs its calls to the call log, each poll with its number and time.
// Scenario line "headset period SECONDS|never" as for the plain stand-in.
#include "kesto_device.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "head_session.h"
#include "kesto_object.h"
#include "standin_support.h"

namespace {

struct Device {
    rig::HeadSession session;
    LARGE_INTEGER frequency{};
    LARGE_INTEGER first{};
    bool started = false;
    unsigned long polls = 0;
    double centreYaw = 0.0;
    FILE* log = nullptr;
};

Device* device = nullptr;

std::string EnvironmentValue(const char* name) {
    char buffer[1024];
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    if (length == 0 || length >= sizeof(buffer)) return std::string();
    return std::string(buffer, length);
}

void LoadScenario() {
    for (const auto& words : standin::ScenarioLines("headset", {{"period", 1}})) kesto_object::TakePeriodLine(words);
}

// The simulated head, its clock and its log; an unknown motion stops the
// process (standin::Fail), null when out of memory.
Device* MakeDevice() {
    std::string motionName = EnvironmentValue("ORVO_CHAIN_MOTION");
    if (motionName.empty()) motionName = "standard";
    const std::string seedText = EnvironmentValue("ORVO_CHAIN_SEED");
    const unsigned long long seed = seedText.empty() ? 1 : strtoull(seedText.c_str(), nullptr, 0);
    std::optional<rig::MotionScript> motion = rig::chain_motion_by_name(motionName);
    if (!motion) {
        standin::Fail("virtual headset: unknown motion %s (ORVO_CHAIN_MOTION)",
                      standin::Quote(motionName.c_str()).c_str());
    }
    const double duration = motion->duration();
    Device* d = new (std::nothrow) Device{rig::HeadSession(*motion, rig::SensorConfig{}, rig::CallerConfig{}, seed)};
    if (d == nullptr) return nullptr;
    QueryPerformanceFrequency(&d->frequency);
    const std::string logPath = EnvironmentValue("ORVO_CHAIN_LOG");
    if (!logPath.empty()) {
        d->log = fopen(logPath.c_str(), "w");
        if (d->log != nullptr) {
            fprintf(d->log, "# motion %s seed %llu duration_s %.3f samples %lu rate_hz %.1f\n", motionName.c_str(),
                    seed, duration, static_cast<unsigned long>(d->session.sample_count()),
                    rig::SensorConfig{}.sample_rate_hz);
            fprintf(d->log,
                    "poll,time_s,samples,sample_time_s,true_yaw_deg,true_pitch_deg,true_roll_deg,"
                    "yaw_rad,pitch_rad,roll_rad\n");
            fflush(d->log);
        }
    }
    standin::Log("kesto chain motion=%s seed=%llu duration=%.3f log=%s", motionName.c_str(), seed, duration,
                 logPath.empty()     ? "none"
                 : d->log != nullptr ? "open"
                                     : "NOT OPENED");
    return d;
}

}  // namespace

using kesto_object::Self;

void* KestoDevice::operator new(size_t size) noexcept {
    if (kesto_object::object != nullptr) {
        standin::Log("kesto operator new size=%u -> null", static_cast<unsigned>(size));
        return nullptr;
    }
    LoadScenario();
    if (device == nullptr) device = MakeDevice();
    if (device == nullptr) {
        standin::Log("kesto operator new size=%u -> null", static_cast<unsigned>(size));
        return nullptr;
    }
    void* object = kesto_object::Allocate(size);
    standin::Log("kesto operator new size=%u -> %s", static_cast<unsigned>(size),
                 object != nullptr ? "object" : "null");
    return object;
}

void KestoDevice::operator delete(void* p) {
    standin::Log("kesto operator delete %s", Self(p));
    if (kesto_object::Free(p)) {
        if (device != nullptr && device->log != nullptr) {
            fclose(device->log);
            device->log = nullptr;
        }
        delete device;
        device = nullptr;
    }
}

long KestoDevice::PollHeadTrackerRawData(_KestoDeviceData* data) {
    if (device == nullptr) {
        standin::Log("kesto PollHeadTrackerRawData %s without a device", Self(this));
        return -1;
    }
    Device& d = *device;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (!d.started) {
        d.first = now;
        d.started = true;
    }
    const double t = static_cast<double>(now.QuadPart - d.first.QuadPart) / static_cast<double>(d.frequency.QuadPart);
    d.session.advance_to(t);
    const rig::Orientation& o = d.session.tracked();
    const float yaw = static_cast<float>(rig::wrap_angle(o.yaw - d.centreYaw));
    const float pitch = static_cast<float>(o.pitch);
    const float roll = static_cast<float>(o.roll);
    ++d.polls;
    standin::Log("kesto PollHeadTrackerRawData %s data=%s poll=%lu t=%.6f", Self(this),
                 data != nullptr ? "record" : "null", d.polls, t);
    if (data != nullptr) {
        memset(data->device_private, 0, sizeof(data->device_private));
        data->yaw = yaw;
        data->pitch = pitch;
        data->roll = roll;
    }
    if (d.log != nullptr) {
        const rig::Attitude truth = d.session.truth_at(t);
        fprintf(d.log, "%lu,%.6f,%lu,%.3f,%.4f,%.4f,%.4f,%.9g,%.9g,%.9g\n", d.polls, t,
                static_cast<unsigned long>(d.session.samples_run()), d.session.last_sample_time(),
                truth.yaw * rig::kRadToDeg, truth.pitch * rig::kRadToDeg, truth.roll * rig::kRadToDeg, yaw, pitch,
                roll);
        fflush(d.log);
    }
    return 0;
}

// The current heading becomes the centre.
long KestoDevice::ResetMouseTracking() {
    if (device != nullptr) device->centreYaw = device->session.tracked().yaw;
    standin::Log("kesto ResetMouseTracking %s centre_yaw=%.6f", Self(this),
                 device != nullptr ? device->centreYaw : 0.0);
    return 0;
}
