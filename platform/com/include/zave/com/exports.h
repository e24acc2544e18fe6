#pragma once
// The four functions an in-process server library exports, undecorated, for the object
// runtime and the registration tool to find with dlsym. A server includes this header and
// defines them; they stay visible whatever visibility the server is compiled with.

#include "zave/com/types.h"

#define ZAVE_COM_EXPORT extern "C" __attribute__((visibility("default")))

// The class factory (IClassFactory, or another interface riid of it) for a class the library
// serves; CLASS_E_CLASSNOTAVAILABLE for any other class.
ZAVE_COM_EXPORT HRESULT DllGetClassObject(const CLSID& rclsid, const IID& riid, void** ppv);
// S_OK when no object of the library and no server lock is alive, else S_FALSE.
ZAVE_COM_EXPORT HRESULT DllCanUnloadNow();
// Writes the library's classes into the settings store, with the library's full path.
ZAVE_COM_EXPORT HRESULT DllRegisterServer();
// Removes what DllRegisterServer wrote.
ZAVE_COM_EXPORT HRESULT DllUnregisterServer();

namespace zave::com {
using DllGetClassObjectFunction = HRESULT (*)(const CLSID&, const IID&, void**);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
}  // namespace zave::com
