// The members of class KestoDevice that Nodair calls, by the names a
// Microsoft C++ build of the headset library exports (and Nodair imports).
#ifndef NODAIR_CHECK_HEADSET_MEMBERS_H
#define NODAIR_CHECK_HEADSET_MEMBERS_H

enum HeadsetMember {
    MEMBER_NEW,     // static operator new(size_t), __cdecl
    MEMBER_DELETE,  // static operator delete(void*), __cdecl
    MEMBER_CONSTRUCTOR,
    MEMBER_DESTRUCTOR,
    MEMBER_POLL,
    MEMBER_GET_PROPERTY,
    MEMBER_KEEP_ALIVE,
    MEMBER_RECENTRE,
    MEMBER_COUNT
};

extern const char* const HEADSET_MEMBER_NAMES[MEMBER_COUNT];

// Start of GCC's names for members of the class.
extern const char GCC_MEMBER_PREFIX[];

#endif
