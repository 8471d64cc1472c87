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

// A plain C export that a headset library may offer (ours does, the
// maker's does not): size_t __cdecl KestoDevice_LastErrorText(char* text,
// size_t size) copies the reason the last operator new gave null, cut to
// size - 1 bytes and ended with a NUL ("" when none), and returns its
// length.
extern const char HEADSET_LAST_ERROR_EXPORT[];

#endif
