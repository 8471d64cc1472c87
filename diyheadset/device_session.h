// One open headset: the serial port, the reader thread that turns the
// board's lines into library samples, and the latest attitude that polls
// read, guarded by a critical section.
#ifndef DIYHEADSET_DEVICE_SESSION_H
#define DIYHEADSET_DEVICE_SESSION_H

#include <windows.h>

#include "head_pipeline.h"
#include "line_assembler.h"
#include "recentre.h"
#include "settings.h"

namespace diy {

class DeviceSession {
public:
    // Takes the open port; Start runs the reader.
    DeviceSession(const Settings& settings, HANDLE port);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    bool Start();
    // Waits until the first sample is in, at most timeout_ms; false if none.
    bool WaitForFirstSample(DWORD timeout_ms);
    // Ends the reader and closes the port; later calls do nothing.
    void Stop();

    // The latest attitude relative to the centre (radians); false before
    // the first sample, leaving `attitude` at zero.
    bool CurrentAttitude(Attitude& attitude);
    // The latest attitude becomes the centre.
    void Recentre();

private:
    static DWORD WINAPI ReaderMain(void* self);
    void Read();
    void HandleLine(const char* line, double arrival_s);
    // The latest attitude to the reader of the device, after each read.
    void Publish();
    double Seconds() const;

    Settings settings_;
    HANDLE port_;
    HANDLE thread_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE first_sample_ = nullptr;  // set by the first sample
    CRITICAL_SECTION lock_;
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};

    // Reader thread only.
    LineAssembler lines_;
    HeadPipeline pipeline_;
    unsigned long malformed_since_open_ = 0;
    bool said_milliseconds_ = false;
    unsigned long published_ = 0;  // samples when the attitude was published last

    // Guarded by lock_.
    Attitude latest_;
    orvocall::Recentre centre_;
    bool has_sample_ = false;
};

}  // namespace diy

#endif
