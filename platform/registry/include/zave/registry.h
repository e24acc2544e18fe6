#pragma once
// The settings store: the Windows registry's model (roots, keys, typed values) kept as one
// readable .reg text file per root under the data root. Every process that loads this library
// sees the same values: a change is written through at once (in a WriteBatch, when the batch
// ends), atomically, under a file lock, and a read notices when another process has changed
// the file.

#include "zave/wintypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zave::registry {
struct KeyHandle;
}

// A key handle as the program passes it around: the predefined roots below or an open key.
using HKEY = zave::registry::KeyHandle*;
using REGSAM = DWORD;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

// Result codes, as the Windows calls return them.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// One open key, in the manner of the registry-key objects the program's settings code uses.
// Reads leave the caller's variable unchanged unless they return ERROR_SUCCESS. Names of keys
// and values compare without regard to case; "" or nullptr names the key's default value.
// Texts are UTF-8; string sizes count bytes including the terminating zero.
class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey();
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    CRegKey(CRegKey&& other) noexcept;
    CRegKey& operator=(CRegKey&& other) noexcept;

    // Opens an existing key below parent ("a\\b" paths allowed); ERROR_FILE_NOT_FOUND when
    // it does not exist. Any key this object held is closed first.
    LONG Open(HKEY parent, const char* keyName, REGSAM samDesired = KEY_READ | KEY_WRITE);
    // Opens the key, creating it and its missing parents.
    LONG Create(HKEY parent, const char* keyName, REGSAM samDesired = KEY_READ | KEY_WRITE);
    LONG Close();
    bool IsOpen() const { return key_ != nullptr; }
    operator HKEY() const { return key_; }

    LONG QueryDWORDValue(const char* valueName, DWORD& value) const;
    // Copies the text with its terminator when it fits in *chars bytes; otherwise
    // ERROR_MORE_DATA with *chars set to the size needed and the buffer untouched.
    LONG QueryStringValue(const char* valueName, char* buffer, ULONG* chars) const;
    LONG QueryStringValue(const char* valueName, std::string& value) const;
    // Same buffer rule as for strings, in bytes.
    LONG QueryBinaryValue(const char* valueName, void* buffer, ULONG* bytes) const;
    LONG QueryBinaryValue(const char* valueName, std::vector<BYTE>& value) const;
    // Type and size of a value, for callers that enumerate.
    LONG QueryValueType(const char* valueName, DWORD* type, ULONG* size = nullptr) const;

    // Older call forms kept by the settings code.
    LONG QueryValue(DWORD& value, const char* valueName) const { return QueryDWORDValue(valueName, value); }
    LONG QueryValue(char* buffer, const char* valueName, DWORD* chars) const
    {
        return QueryStringValue(valueName, buffer, chars);
    }
    LONG SetValue(DWORD value, const char* valueName) { return SetDWORDValue(valueName, value); }
    LONG SetValue(const char* value, const char* valueName = nullptr) { return SetStringValue(valueName, value); }

    LONG SetDWORDValue(const char* valueName, DWORD value);
    LONG SetStringValue(const char* valueName, const char* value);
    LONG SetBinaryValue(const char* valueName, const void* data, ULONG bytes);
    // Writes "value" as the default value of subKey (created when missing), as the
    // registration code does.
    LONG SetKeyValue(const char* subKey, const char* value, const char* valueName = nullptr);

    LONG DeleteValue(const char* valueName);
    // Deletes a subkey that has no subkeys of its own.
    LONG DeleteSubKey(const char* subKey);
    // Deletes a subkey with everything below it.
    LONG RecurseDeleteKey(const char* subKey);

    // Enumeration in the order of the file: subkeys sorted by name, values as written.
    LONG EnumKey(DWORD index, char* name, DWORD* chars) const;
    LONG EnumKey(DWORD index, std::string& name) const;
    LONG EnumValue(DWORD index, std::string& name, DWORD* type = nullptr) const;

private:
    HKEY key_ = nullptr;
};

namespace zave::registry {

// A settings file that could not be read: it was moved aside to `copy` (empty when even that
// failed) and its root started again from the defaults the program carries.
struct DamagedSettingsFile {
    std::string file;
    std::string copy;
    std::string reason;
};

// The damaged settings files met since the last call, each given once, so that the program
// tells the user of each once.
std::vector<DamagedSettingsFile> TakeDamagedSettingsFiles();

// Reads the file of every root now, the user's settings (HKEY_CURRENT_USER) too, so that a
// damaged one is met at start and not first when a setting of it is used; returns
// TakeDamagedSettingsFiles(). The first reading of a root also removes the temporary files
// that a settings write of a process no longer running left beside it.
std::vector<DamagedSettingsFile> CheckSettingsFiles();

// Gathers the settings writes of this process into one write of each root file they change,
// for a run of many small changes (a server's registration writes some twenty values). While
// a batch is open the process holds the settings folder's file lock, so no other process
// writes in between; its own reads see the changes at once, other processes see them when the
// batch ends. Writes of other threads of the process meanwhile join the batch. A process that
// ends before the batch does leaves every file as it was before the batch (each file is still
// replaced whole, atomically). Batches nest: the outermost one writes.
class WriteBatch {
public:
    WriteBatch();
    ~WriteBatch();  // Commit() unless done
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Ends the batch and writes each changed root file once; false when one could not be
    // written (the reason is logged) or the folder could not be locked.
    bool Commit();

private:
    bool open_ = true;
};

// Drops what this process has cached, so the next access reads the files again; tests use it
// after they change ZAVE_HOME.
void ResetForTests();

}  // namespace zave::registry
