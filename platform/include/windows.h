// <windows.h> for programs written for Windows: the layer's basic types, HRESULTs, GUIDs and
// IUnknown (platform/win/win32.h, platform/win/com.h), with ZeroMemory and IID_PPV_ARGS. Only what
// those headers declare; the rest of the Win32 API is not here.
#pragma once

#include <string.h>

#include "platform/win/com.h"
#include "platform/win/win32.h"
