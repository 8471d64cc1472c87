// Uses every member of KestoDevice as Nodair's header declares it, so that
// a Microsoft-ABI compile lists each member's Microsoft name as undefined.
#include "kesto_device.h"

void UseEveryMember() {
    auto volatile poll = &KestoDevice::PollHeadTrackerRawData;
    auto volatile property = &KestoDevice::GetProperty;
    auto volatile keepAlive = &KestoDevice::KeepAlive;
    auto volatile recentre = &KestoDevice::ResetMouseTracking;
    (void)poll;
    (void)property;
    (void)keepAlive;
    (void)recentre;
    delete new KestoDevice;  // operator new, constructor, destructor, operator delete
}
