// Resource ids of NodairCheck.exe.
#ifndef NODAIR_CHECK_RESOURCES_H
#define NODAIR_CHECK_RESOURCES_H

// Nodair's manifest, kept under an id the loader does not apply at start so
// that this program starts without the assembly.
#define NODAIR_MANIFEST_RESOURCE 101

#endif
