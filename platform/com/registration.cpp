/*
 * Writes and removes the HKEY_CLASSES_ROOT keys through which CoGetClassObject finds an in-process
 * server library by class ID, and the keys that describe a type library. Each write goes through
 * SetClassesKey and each removal through DeleteClassesKey, which takes a whole subtree. The
 * register functions stop writing at the first failure, because every later step is chained onto
 * `ok`, and they answer a SELFREG_E_ code. ModulePathOf gives the file that holds a loaded
 * address, so a library can name its own path for InprocServer32.
 */
#include "zave/com/server.h"

#include "zave/log.h"
#include "zave/registry.h"

#include <dlfcn.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace zave::com {

namespace {

// Writes the default value of a key below HKEY_CLASSES_ROOT, creating it; a null value only
// creates the key.
bool SetClassesKey(const std::string& key, const char* value)
{
    CRegKey handle;
    if (handle.Create(HKEY_CLASSES_ROOT, key.c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return false;
    // Key creation alone counts as success when value is null; this is how the Programmable key is
    // made with no default value.
    return !value || handle.SetStringValue(nullptr, value) == ERROR_SUCCESS;
}

// Deletes a key below HKEY_CLASSES_ROOT with everything under it; a missing key is fine.
bool DeleteClassesKey(const std::string& key)
{
    CRegKey root;
    if (root.Open(HKEY_CLASSES_ROOT, "", KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return false;
    // RecurseDeleteKey takes a path relative to the root, so "CLSID\\{...}" removes only that
    // class's subtree and leaves CLSID itself.
    const LONG result = root.RecurseDeleteKey(key.c_str());
    // Counting a missing key as success lets unregistration run twice, and lets registration clear
    // a class that was never written.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

}  // namespace

// Returns an empty path when dladdr finds no loaded object holding the address or reports no file
// name.
fs::path ModulePathOf(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code ec;
    // weakly_canonical resolves symbolic links in the parts that exist, so a relative load path
    // such as "./libCounter.so" is stored as its full real path.
    fs::path path = fs::weakly_canonical(fs::absolute(info.dli_fname, ec), ec);
    // When either step fails, the loader's own name is returned unchanged rather than an empty
    // path.
    return ec ? fs::path(info.dli_fname) : path;
}

HRESULT RegisterInprocClass(const ClassRegistration& entry)
{
    // The text has braces and uppercase hex, for example "{3924387E-CE47-11D1-89BF-C8D9E8CAB378}",
    // so the key reads "CLSID\\{3924387E-...}".
    const std::string clsid = GuidToString(entry.clsid);
    const char* description = entry.description.c_str();
    const std::string classKey = "CLSID\\" + clsid;
    // Each step below runs only while `ok` is still true, so the first failed write ends the
    // registration and leaves the earlier keys in place.
    bool ok = true;
    if (!entry.progId.empty()) {
        ok = ok && SetClassesKey(entry.progId, description);
        ok = ok && SetClassesKey(entry.progId + "\\CLSID", clsid.c_str());
    }
    if (!entry.versionIndependentProgId.empty()) {
        ok = ok && SetClassesKey(entry.versionIndependentProgId, description);
        if (!entry.progId.empty())
            ok = ok && SetClassesKey(entry.versionIndependentProgId + "\\CurVer", entry.progId.c_str());
    }
    // The class key is replaced whole, so nothing of an older registration stays below it.
    ok = ok && DeleteClassesKey(classKey);
    // Runs after the deletion, so stale subkeys such as an old InprocServer32 or a stray test key
    // never survive a re-registration.
    ok = ok && SetClassesKey(classKey, description);
    if (!entry.progId.empty())
        ok = ok && SetClassesKey(classKey + "\\ProgID", entry.progId.c_str());
    if (!entry.versionIndependentProgId.empty())
        ok = ok && SetClassesKey(classKey + "\\VersionIndependentProgID", entry.versionIndependentProgId.c_str());
    // A null value makes this an empty marker key.
    ok = ok && SetClassesKey(classKey + "\\Programmable", nullptr);
    // CoGetClassObject reads this default value to find the library to dlopen.
    ok = ok && SetClassesKey(classKey + "\\InprocServer32", entry.library.c_str());
    if (!ok) {
        zave::log::Error("Cannot write the registration of class " + clsid);
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

// Failures of the three deletions are not checked, so the answer is S_OK whatever remains.
HRESULT UnregisterInprocClass(const ClassRegistration& entry)
{
    if (!entry.progId.empty())
        DeleteClassesKey(entry.progId);
    if (!entry.versionIndependentProgId.empty())
        DeleteClassesKey(entry.versionIndependentProgId);
    DeleteClassesKey("CLSID\\" + GuidToString(entry.clsid));
    return S_OK;
}

HRESULT RegisterTypeLibrary(const TypeLibRegistration& entry)
{
    char version[16];
    // Major 1 and minor 0 give "1.0".
    std::snprintf(version, sizeof version, "%u.%u", unsigned{entry.majorVersion}, unsigned{entry.minorVersion});
    char lcid[16];
    // The locale is written in hex without a prefix: 0x409 becomes the subkey "409".
    std::snprintf(lcid, sizeof lcid, "%x", static_cast<unsigned>(entry.lcid));
    const std::string key = "TypeLib\\" + GuidToString(entry.libid) + "\\" + version;
    bool ok = SetClassesKey(key, entry.helpString.c_str());
    // The file is stored under the "linux" platform subkey of the locale.
    ok = ok && SetClassesKey(key + "\\" + lcid + "\\linux", entry.file.c_str());
    ok = ok && SetClassesKey(key + "\\FLAGS", "0");
    ok = ok && SetClassesKey(key + "\\HELPDIR", entry.file.parent_path().c_str());
    if (!ok) {
        zave::log::Error("Cannot write the registration of type library " + GuidToString(entry.libid));
        return SELFREG_E_TYPELIB;
    }
    return S_OK;
}

}  // namespace zave::com
