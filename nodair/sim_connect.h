// Our own declarations of the simulator client library operations Nodair
// calls. Binary interface: extern "C", __stdcall, HRESULT, undecorated
// exports of SimConnect.dll.
#ifndef NODAIR_SIM_CONNECT_H
#define NODAIR_SIM_CONNECT_H

#include <windows.h>

extern "C" {

// Received records: all fields 32-bit unsigned.
struct SIMCONNECT_RECV {
    DWORD dwSize;
    DWORD dwVersion;
    // Tells which derived record the data really is. The dispatch handler must switch on it before
    // its static_cast, since nothing else checks the type.
    DWORD dwID;
};

// Its fields follow the 12 bytes of the base, so uEventID lies at offset 16 and dwData at 20.
// Reordering or widening a field here or in the base makes the handler read the wrong words.
struct SIMCONNECT_RECV_EVENT : SIMCONNECT_RECV {
    DWORD uGroupID;
    DWORD uEventID;
    DWORD dwData;
};

struct SIMCONNECT_RECV_EXCEPTION : SIMCONNECT_RECV {
    DWORD dwException;
    DWORD dwSendID;
    DWORD dwIndex;
};

// The fixed DWORD type matches dwID, which the handler compares with these values. Ids it has no
// case for are ignored.
enum : DWORD {
    SIMCONNECT_RECV_ID_NULL = 0,
    SIMCONNECT_RECV_ID_EXCEPTION = 1,
    SIMCONNECT_RECV_ID_OPEN = 2,
    SIMCONNECT_RECV_ID_QUIT = 3,
    SIMCONNECT_RECV_ID_EVENT = 4,
};

// SIMCONNECT_RECV_EXCEPTION::dwException: the one code Nodair tells apart.
const DWORD SIMCONNECT_EXCEPTION_ERROR = 1;

const DWORD SIMCONNECT_UNUSED = 0xFFFFFFFFu;
const DWORD SIMCONNECT_GROUP_PRIORITY_HIGHEST = 1;
const DWORD SIMCONNECT_STATE_ON = 1;

// Runs inside SimConnect_CallDispatch, on the calling thread, so a handler that blocks holds up
// the caller too.
typedef void(__stdcall* DispatchProc)(SIMCONNECT_RECV* pData, DWORD cbData, void* pContext);

HRESULT __stdcall SimConnect_Open(HANDLE* phSimConnect, const char* szName, HWND hWnd, DWORD UserEventWin32,
                                  HANDLE hEventHandle, DWORD ConfigIndex);
HRESULT __stdcall SimConnect_Close(HANDLE hSimConnect);
HRESULT __stdcall SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch, void* pContext);
// The angles go in as pitch, bank, heading, while CameraAttitudeFromHead takes yaw, pitch, roll.
// All are plain floats, so a swapped pair still compiles.
HRESULT __stdcall SimConnect_CameraSetRelative6DOF(HANDLE hSimConnect, float fDeltaX, float fDeltaY, float fDeltaZ,
                                                   float fPitchDeg, float fBankDeg, float fHeadingDeg);
HRESULT __stdcall SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect, DWORD EventID, const char* EventName);
HRESULT __stdcall SimConnect_MenuAddItem(HANDLE hSimConnect, const char* szMenuItem, DWORD MenuEventID, DWORD dwData);
// Finds the item by its event id, not its text. ToggleCamera relies on this to change a caption:
// it deletes the item and adds it again under the same id.
HRESULT __stdcall SimConnect_MenuDeleteItem(HANDLE hSimConnect, DWORD MenuEventID);
HRESULT __stdcall SimConnect_RemoveClientEvent(HANDLE hSimConnect, DWORD GroupID, DWORD EventID);
HRESULT __stdcall SimConnect_AddClientEventToNotificationGroup(HANDLE hSimConnect, DWORD GroupID, DWORD EventID,
                                                               BOOL bMaskable);
HRESULT __stdcall SimConnect_SetNotificationGroupPriority(HANDLE hSimConnect, DWORD GroupID, DWORD uPriority);
HRESULT __stdcall SimConnect_MapInputEventToClientEvent(HANDLE hSimConnect, DWORD InputGroupID,
                                                        const char* szInputDefinition, DWORD DownEventID,
                                                        DWORD DownValue, DWORD UpEventID, DWORD UpValue,
                                                        BOOL bMaskable);
HRESULT __stdcall SimConnect_SetInputGroupState(HANDLE hSimConnect, DWORD InputGroupID, DWORD dwState);

}  // extern "C"

#endif
