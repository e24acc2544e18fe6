/*
 * Loads in-process servers on demand and hands out their objects. CoCreateInstance asks
 * CoGetClassObject for an IClassFactory. CoGetClassObject reads the library path from the
 * registry, loads the library once per path string and calls its DllGetClassObject. The
 * registration entry points load a library the same way and call its DllRegisterServer or
 * DllUnregisterServer, gathering its registry writes into one batch. Every loaded library stays in
 * a process-wide map behind a mutex. Exceptions that escape server code become E_UNEXPECTED rather
 * than crossing into the caller.
 */
#include "zave/com/runtime.h"

#include "zave/com/com_ptr.h"
#include "zave/com/exports.h"
#include "zave/log.h"
#include "zave/registry.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Per-thread nesting depth of CoInitialize; it only decides between S_OK and S_FALSE.
thread_local int t_initializeCount = 0;

// Libraries loaded by path; never closed (see the header).
std::mutex g_librariesMutex;
// Keyed by the path string as given, so two spellings of one file are two entries, though dlopen
// returns the same handle for both.
std::map<std::string, void*> g_libraries;

// The lock is not held across dlopen: a library's constructors may create objects too.
void* LoadServerLibrary(const fs::path& path, std::string& error)
{
    {
        std::lock_guard lock(g_librariesMutex);
        if (auto it = g_libraries.find(path.string()); it != g_libraries.end())
            return it->second;
    }
    // Two threads may both reach dlopen for a new path; the loader counts the second open and
    // returns the same handle, so either result is usable.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        error = text ? text : "unknown error";
        return nullptr;
    }
    // emplace keeps the first handle stored for a path and ignores a later duplicate.
    std::lock_guard lock(g_librariesMutex);
    g_libraries.emplace(path.string(), handle);  // a second load of the same file gives the same handle
    return handle;
}

template <class Function>
Function FindExport(void* library, const char* name)
{
    // Null when the library lacks the symbol; callers test the result before calling it.
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Maps registry outcomes to class results: a missing key, a missing, non-string or empty value
// means REGDB_E_CLASSNOTREG, and any other failure means REGDB_E_READREGDB.
HRESULT ReadServerPath(REFCLSID clsid, std::string& path)
{
    CRegKey key;
    const std::string name = "CLSID\\" + zave::com::GuidToString(clsid) + "\\InprocServer32";
    const LONG opened = key.Open(HKEY_CLASSES_ROOT, name.c_str(), KEY_READ);
    if (opened == ERROR_FILE_NOT_FOUND)
        return REGDB_E_CLASSNOTREG;
    if (opened != ERROR_SUCCESS)
        return REGDB_E_READREGDB;
    const LONG read = key.QueryStringValue(nullptr, path);
    // An empty path is treated as unregistered rather than passed on to dlopen.
    if (read == ERROR_FILE_NOT_FOUND || read == ERROR_INVALID_DATA || (read == ERROR_SUCCESS && path.empty()))
        return REGDB_E_CLASSNOTREG;
    return read == ERROR_SUCCESS ? S_OK : REGDB_E_READREGDB;
}

HRESULT CallRegistration(const fs::path& library, const char* function, std::string* message)
{
    std::error_code ec;
    // A relative path such as "build/libCounter.so" is made absolute against the current folder,
    // so the map key and the loaded library do not depend on a later change of folder.
    fs::path full = fs::absolute(library, ec);
    if (ec)
        full = library;
    // Removes "." and ".." parts without touching the file system; symbolic links stay unresolved
    // here.
    full = full.lexically_normal();

    std::string text;
    HRESULT hr = S_OK;
    std::string error;
    if (void* handle = LoadServerLibrary(full, error); !handle) {
        hr = CO_E_DLLNOTFOUND;
        text = "Cannot load the server library: " + error;  // the loader's text names the file
    } else if (auto call = FindExport<zave::com::DllRegisterServerFunction>(handle, function); !call) {
        // The library loaded, but the requested entry point is missing.
        hr = CO_E_ERRORINDLL;
        text = full.string() + " does not export " + function;
    } else {
        // The library's settings writes go to the files once, when it is done.
        zave::registry::WriteBatch batch;
        // The batch must exist before the call so the library's settings writes are held and then
        // written out together by Commit.
        try {
            hr = call();
        } catch (...) {
            // A C++ exception must not unwind back through the library boundary.
            hr = E_UNEXPECTED;
        }
        // A call that reported success but whose writes could not be saved still fails:
        // SELFREG_E_CLASS for registration and E_FAIL for unregistration.
        if (!batch.Commit() && SUCCEEDED(hr))
            hr = std::string_view(function) == "DllRegisterServer" ? SELFREG_E_CLASS : E_FAIL;
        text = std::string(function) + " in " + full.string() +
               (SUCCEEDED(hr) ? " succeeded" : " failed with " + zave::com::HresultToString(hr));
    }
    // The message is optional; the result code alone carries the outcome.
    if (message)
        *message = text;
    return hr;
}

}  // namespace

HRESULT CoInitialize(void*)
{
    // The first call on a thread answers S_OK and each nested call S_FALSE.
    return t_initializeCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Extra calls never push the count below zero.
    if (t_initializeCount > 0)
        --t_initializeCount;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv)
{
    // The out pointer is cleared first so every failure below leaves it null.
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    const std::string classText = zave::com::GuidToString(rclsid);
    // Only in-process servers exist here; a request without that bit fails as though the class
    // were unknown.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) {
        zave::log::Error("No in-process server was asked for class " + classText + ", and there is no other kind");
        return REGDB_E_CLASSNOTREG;
    }
    std::string path;
    if (const HRESULT hr = ReadServerPath(rclsid, path); FAILED(hr)) {
        zave::log::Error("Class " + classText + " is not registered (" + zave::com::HresultToString(hr) + ")");
        return hr;
    }
    std::string error;
    // The registry path is used as stored; registration writes it absolute.
    void* library = LoadServerLibrary(path, error);
    if (!library) {
        zave::log::Error("Cannot load the server library of class " + classText + ": " + error);
        return CO_E_DLLNOTFOUND;
    }
    auto getClassObject = FindExport<zave::com::DllGetClassObjectFunction>(library, "DllGetClassObject");
    if (!getClassObject) {
        zave::log::Error("The server library " + path + " of class " + classText + " does not export DllGetClassObject");
        return CO_E_ERRORINDLL;
    }
    // The server's own answer, such as CLASS_E_CLASSNOTAVAILABLE for a class it does not serve, is
    // passed through unchanged.
    try {
        return getClassObject(rclsid, riid, ppv);
    } catch (...) {
        zave::log::Error("DllGetClassObject of " + path + " failed with an exception");
        return E_UNEXPECTED;
    }
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The factory reference is released when `factory` goes out of scope, after CreateInstance has
    // taken its own references.
    zave::com::ComPtr<IClassFactory> factory;
    if (const HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.PutVoid());
        FAILED(hr))
        return hr;
    try {
        // Aggregation refusal and E_NOINTERFACE come from the server's factory, not from this
        // code.
        return factory->CreateInstance(pUnkOuter, riid, ppv);
    } catch (...) {
        zave::log::Error("Creating an object of class " + zave::com::GuidToString(rclsid) + " failed with an exception");
        return E_UNEXPECTED;
    }
}

namespace zave::com {

std::optional<fs::path> RegisteredServerLibrary(REFCLSID clsid)
{
    std::string path;
    // Any lookup failure, including an empty path, gives nullopt.
    if (FAILED(ReadServerPath(clsid, path)))
        return std::nullopt;
    return fs::path(path);
}

HRESULT RegisterServerLibrary(const fs::path& library, std::string* message)
{
    return CallRegistration(library, "DllRegisterServer", message);
}

HRESULT UnregisterServerLibrary(const fs::path& library, std::string* message)
{
    return CallRegistration(library, "DllUnregisterServer", message);
}

// Registers the library only when the class has no registration or its registered file is gone; a
// registration that points at another existing file is kept.
HRESULT EnsureServerRegistered(REFCLSID clsid, const fs::path& library, std::string* message)
{
    if (const auto registered = RegisteredServerLibrary(clsid)) {
        std::error_code ec;
        // An existing regular file counts as registered without checking that it is `library`.
        if (fs::is_regular_file(*registered, ec)) {
            if (message)
                *message = "Class " + GuidToString(clsid) + " is registered with " + registered->string();
            // S_FALSE means nothing was written.
            return S_FALSE;
        }
    }
    std::string text;
    HRESULT hr = RegisterServerLibrary(library, &text);
    // A library that loads and succeeds but never writes this class's key is still reported as a
    // failure.
    if (SUCCEEDED(hr) && !RegisteredServerLibrary(clsid)) {
        text = library.string() + " did not register class " + GuidToString(clsid);
        hr = SELFREG_E_CLASS;
    }
    if (FAILED(hr))
        zave::log::Error(text);
    else
        zave::log::Info(text);
    if (message)
        *message = text;
    return hr;
}

}  // namespace zave::com
