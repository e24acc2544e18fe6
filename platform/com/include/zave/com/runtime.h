#pragma once
// The client side of the object model: creating an object of a registered class, strings,
// and the registration of server libraries.
//
// A class is registered under HKEY_CLASSES_ROOT\CLSID\{class id}\InprocServer32 in the
// settings store, whose default value is the full path of the server library. Creation loads
// that library with dlopen and asks its exported DllGetClassObject for the class factory.
// Loaded server libraries stay loaded until the process ends: objects they made may still
// be alive anywhere in the program.

#include "zave/com/interfaces.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// Counted per thread: S_OK for a thread's first call, S_FALSE for the next ones. Creation
// does not depend on it; the calls exist for the program's start-up and shut-down.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Only in-process servers exist here: a context without CLSCTX_INPROC_SERVER finds no class.
// Results: S_OK; E_POINTER; REGDB_E_CLASSNOTREG when the class is not registered;
// CO_E_DLLNOTFOUND when its library cannot be loaded; CO_E_ERRORINDLL when the library has no
// DllGetClassObject; otherwise what the server's factory answers (CLASS_E_NOAGGREGATION,
// E_NOINTERFACE, ...). Failures to load are also written to the log.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pServerInfo, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);

// Strings; nullptr stands for the empty string and is freed without harm.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // text may be nullptr: length zeros
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

void VariantInit(VARIANT* value);
// Frees a string and releases an interface the value holds by value; leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* value);

namespace zave::com {

// "{3924387E-CE47-11D1-89BF-C8D9E8CAB378}": upper case, in braces, as registry keys hold it.
std::string GuidToString(const GUID& guid);
// Accepts the form above with or without braces, in either case.
std::optional<GUID> GuidFromString(std::string_view text);

// The library registered for a class, when there is one.
std::optional<std::filesystem::path> RegisteredServerLibrary(REFCLSID clsid);

// Loads a server library (a relative path is made absolute first, so what the server
// registers is the full path) and calls its DllRegisterServer or DllUnregisterServer. The
// result is the server's, or CO_E_DLLNOTFOUND / CO_E_ERRORINDLL as for creation; `message`,
// when given, receives a sentence for the user either way.
HRESULT RegisterServerLibrary(const std::filesystem::path& library, std::string* message = nullptr);
HRESULT UnregisterServerLibrary(const std::filesystem::path& library, std::string* message = nullptr);

// For first-run set-up: registers `library` when the class is not registered, or when the
// library registered for it no longer exists; what it did is written to the log. S_FALSE
// when nothing had to be done; SELFREG_E_CLASS when the library did not register the class.
HRESULT EnsureServerRegistered(REFCLSID clsid, const std::filesystem::path& library, std::string* message = nullptr);

// A result code as text for messages: "0x80040154".
std::string HresultToString(HRESULT hr);

}  // namespace zave::com
