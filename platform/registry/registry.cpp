/*
 * Implements the registry calls over one .reg file per root, each parsed into an in-memory tree
 * kept in g_roots. A handle carries a root index and a path, not a node, so every call resolves
 * its key anew. Reads go through ReadKey, which rereads a file only when its stat stamp has
 * changed. Writes go through WriteKey, which takes the folder's flock, rereads the file, applies
 * the change and saves the whole root. A WriteBatch holds that flock across many writes and saves
 * each changed root once at the end. g_mutex is held whenever a file lock is taken, and Deferred
 * logs problems only after g_mutex is released.
 */
#include "zave/registry.h"

#include "zave/registry/reg_tree.h"
#include "zave/log.h"
#include "zave/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace zave::registry {

namespace fs = std::filesystem;

// root indexes kRootNames and g_roots; access is the mask that ReadKey and WriteKey check on each
// call.
struct KeyHandle {
    int root = 0;
    std::string path;  // below the root, backslash-separated; "" is the root itself
    REGSAM access = KEY_ALL_ACCESS;
};

namespace {

constexpr LONG ERROR_KEY_DELETED = 1018;
// The index order matches g_predefined and the HKEY_* constants: 0 classes root, 1 current user, 2
// local machine.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
constexpr int kRootCount = 3;

KeyHandle g_predefined[kRootCount] = {{0, "", KEY_ALL_ACCESS}, {1, "", KEY_ALL_ACCESS}, {2, "", KEY_ALL_ACCESS}};

bool IsPredefined(HKEY key)
{
    // The predefined roots are recognised by address, so Close never deletes them.
    return key >= &g_predefined[0] && key < &g_predefined[kRootCount];
}

// Identifies one version of a file. A failed stat gives the default stamp, so two checks of a
// missing file compare equal and nothing is reread.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    bool operator==(const FileStamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp StampOf(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// file is the path the tree was read from, and Refresh starts afresh when RootFile returns another
// path. stamp describes the file as this process last read or wrote it.
struct RootState {
    fs::path file;
    FileStamp stamp;
    bool loaded = false;
    RegKeyNode tree;
};

// One lock for the whole process; a file lock beside the .reg files orders the processes.
std::mutex g_mutex;
RootState g_roots[kRootCount];
std::vector<DamagedSettingsFile> g_damaged;  // not yet taken
std::set<fs::path> g_cleanedFolders;         // settings folders whose stale temporary files went

fs::path RootFile(int root)
{
    return paths::DataRoot() / "registry" / (std::string(kRootNames[root]) + ".reg");
}

// exists is false when the file cannot be opened; the text is then empty, and the caller keeps an
// empty tree.
std::string ReadWholeFile(const fs::path& file, bool& exists)
{
    std::ifstream in(file, std::ios::binary);
    exists = static_cast<bool>(in);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    return text.str();
}

// Holds an exclusive flock on the folder's .lock file for the object's lifetime. The constructor
// waits while another process holds the lock and retries when a signal interrupts it. ok() is
// false only when the lock file cannot be opened.
class FileLock {
public:
    explicit FileLock(const fs::path& folder)
    {
        std::error_code ec;
        fs::create_directories(folder, ec);
        fd_ = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The open write batch of the process, if any (see WriteBatch).
struct Batch {
    int depth = 0;
    fs::path folder;                  // the settings folder it locks
    std::unique_ptr<FileLock> lock;   // held until the outermost batch ends
    bool fresh[kRootCount] = {};      // root read under the batch's lock
    bool changed[kRootCount] = {};    // root changed and not yet written
};
Batch g_batch;

// Problems found while the process lock is held are logged after it is released (the log
// resolves the data root, which may seed files).
struct Deferred {
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    ~Deferred()
    {
        for (const auto& e : errors)
            log::Error(e);
        for (const auto& n : notes)
            log::Info(n);
    }
};

// A file that cannot be parsed is moved aside under a name that tells when, never replaced in
// silence; the root then starts from the defaults the program carries.
void SetAsideDamaged(RootState& state, int root, const std::string& why, Deferred& deferred)
{
    // The copy is named after the file plus the local time, e.g.
    // HKEY_CURRENT_USER.reg.damaged-<date>-<time>.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // A file damaged again within the same second keeps the earlier copy too.
    fs::path aside = state.file.string() + ".damaged-" + stamp;
    std::error_code ec;
    // Tries the suffixes -2 up to -999 after the time stamp until a free name is found.
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n)
        aside = state.file.string() + ".damaged-" + stamp + "-" + std::to_string(n);
    fs::rename(state.file, aside, ec);
    // copy stays empty when the rename failed.
    g_damaged.push_back({state.file.string(), ec ? std::string() : aside.string(), why});
    deferred.errors.push_back("The settings file " + state.file.string() + " is damaged (" + why + ")" +
                              (ec ? "; it could not be moved aside: " + ec.message()
                                  : "; it was kept as " + aside.string() + " and the defaults are used"));
    // The tree is cleared whatever happens next, so the damaged contents are never used; when no
    // defaults file exists, the root simply starts empty.
    state.tree = RegKeyNode{};
    const auto defaults = paths::DefaultFile("registry/" + std::string(kRootNames[root]) + ".reg");
    if (defaults) {
        try {
            ParseRegFile(*defaults, kRootNames[root], state.tree);
            // The defaults are written to the file only after they parse; if parsing or writing
            // throws, the tree is emptied again and the reason is logged.
            paths::WriteFileAtomically(state.file, *defaults);
        } catch (const std::exception& e) {
            state.tree = RegKeyNode{};
            deferred.errors.push_back(std::string("The default settings could not be restored: ") + e.what());
        }
    }
}

// Reads the root's file again when it changed since this process last saw it.
void Refresh(int root, bool force, Deferred& deferred)
{
    RootState& state = g_roots[root];
    const fs::path file = RootFile(root);
    // A changed data root, as in tests, gives a new path, and the old tree must not be used for
    // it.
    if (file != state.file) {
        state = RootState{};
        state.file = file;
    }
    const FileStamp stamp = StampOf(file);
    // Unless forced, an unchanged stamp means the cached tree still matches the file, so nothing
    // is read.
    if (state.loaded && !force && stamp == state.stamp)
        return;
    // Runs once per folder per process, on the first Refresh of any root in that folder.
    if (g_cleanedFolders.insert(file.parent_path()).second) {
        for (const fs::path& removed : paths::RemoveInterruptedWrites(file.parent_path(), false))
            deferred.notes.push_back("removed " + removed.string() + ", left by a settings write that did not finish");
    }
    bool exists = false;
    const std::string text = ReadWholeFile(file, exists);
    state.tree = RegKeyNode{};
    if (exists) {
        try {
            ParseRegFile(text, kRootNames[root], state.tree);
        } catch (const RegFileError& e) {
            // An open batch of this process holds the folder's lock already.
            std::optional<FileLock> lock;
            // flock locks belong to the open file, so opening .lock again while this process's
            // batch holds it would wait on the process's own lock; the batch lock already keeps
            // other writers out.
            if (g_batch.depth == 0 || file.parent_path() != g_batch.folder)
                lock.emplace(file.parent_path());
            // stamp was taken before the read, so a different stamp now means the failed parse saw
            // a version that has since been replaced; that version is read again instead of being
            // set aside.
            if (StampOf(file) == stamp)  // another process may have mended it meanwhile
                SetAsideDamaged(state, root, e.what(), deferred);
            else
                return Refresh(root, true, deferred);
        }
    }
    // Taken after any set-aside or restore, so the stamp matches the file the tree was built from.
    state.stamp = StampOf(file);
    state.loaded = true;
}

// Writes the whole root; recording the new stamp keeps this process from rereading its own write.
bool Save(int root, Deferred& deferred)
{
    RootState& state = g_roots[root];
    try {
        paths::WriteFileAtomically(state.file, FormatRegFile(state.tree, kRootNames[root]));
        state.stamp = StampOf(state.file);
        return true;
    } catch (const std::exception& e) {
        deferred.errors.push_back(std::string("A setting could not be saved: ") + e.what());
        state.loaded = false;  // what is in memory is not what is on disk: read it again next time
        return false;
    }
}

// Returns nullptr as soon as one part is missing; with no parts it returns node itself.
RegKeyNode* Resolve(RegKeyNode& node, const std::vector<std::string>& parts, std::size_t from = 0)
{
    RegKeyNode* current = &node;
    for (std::size_t i = from; i < parts.size() && current; ++i)
        current = current->FindSubkey(parts[i]);
    return current;
}

// Joins normalised parts, e.g. base "Software" and sub "\\Zave\\\\Opts" give
// "Software\\Zave\\Opts"; a null or empty sub gives base unchanged.
std::string JoinPath(const std::string& base, const char* sub)
{
    std::string joined = base;
    for (const auto& part : SplitKeyPath(sub ? sub : "")) {
        if (!joined.empty())
            joined += '\\';
        joined += part;
    }
    return joined;
}

// Runs f on the key behind a handle, with the root's current contents.
template <class F>
LONG ReadKey(HKEY key, REGSAM needed, F&& f)
{
    // Access is checked against the handle's mask before any lock is taken.
    if (!key)
        return ERROR_INVALID_HANDLE;
    if ((key->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    // Declared before the lock guard so that it is destroyed after it: messages are logged only
    // once g_mutex is free.
    Deferred deferred;
    std::lock_guard lock(g_mutex);
    Refresh(key->root, false, deferred);
    RegKeyNode* node = Resolve(g_roots[key->root].tree, SplitKeyPath(key->path));
    if (!node)
        return ERROR_KEY_DELETED;
    return f(*node);
}

// Runs f on the key behind a handle under the file lock, on contents just read from disk, and
// writes the root back when f reports a change; so no other process's change is lost.
template <class F>
LONG WriteKey(HKEY key, REGSAM needed, F&& f)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if ((key->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    Deferred deferred;
    std::lock_guard lock(g_mutex);
    const fs::path folder = RootFile(key->root).parent_path();
    // Applies only when this root's folder is the one the batch locked; if the data root changed
    // after the batch began, the write takes the normal path.
    if (g_batch.depth > 0 && folder == g_batch.folder) {
        // In a batch: the folder stays locked, so the root is read once and written at the end.
        if (!g_batch.lock->ok()) {
            deferred.errors.push_back("The settings folder " + folder.string() + " cannot be locked");
            return ERROR_WRITE_FAULT;
        }
        // The first write to a root in the batch rereads the file; later writes use memory,
        // because no other process can write while the folder is locked.
        if (!g_batch.fresh[key->root]) {
            Refresh(key->root, true, deferred);
            g_batch.fresh[key->root] = true;
        }
        RegKeyNode* node = Resolve(g_roots[key->root].tree, SplitKeyPath(key->path));
        if (!node)
            return ERROR_KEY_DELETED;
        bool changed = false;
        const LONG result = f(*node, changed);
        // A failed write, or one that changed nothing, leaves the root unmarked, so the commit
        // does not rewrite it.
        if (result == ERROR_SUCCESS && changed)
            g_batch.changed[key->root] = true;
        return result;
    }
    // Taken while holding g_mutex, in the same order as the batch and Refresh use.
    FileLock fileLock(folder);
    if (!fileLock.ok()) {
        deferred.errors.push_back("The settings folder " + folder.string() + " cannot be locked");
        return ERROR_WRITE_FAULT;
    }
    // Forced, so the change is made on the file's current contents, read under the lock.
    Refresh(key->root, true, deferred);
    RegKeyNode* node = Resolve(g_roots[key->root].tree, SplitKeyPath(key->path));
    if (!node)
        return ERROR_KEY_DELETED;
    bool changed = false;
    const LONG result = f(*node, changed);
    // An unchanged tree is not written; a failed save turns an otherwise successful change into
    // ERROR_WRITE_FAULT.
    if (result == ERROR_SUCCESS && changed && !Save(key->root, deferred))
        return ERROR_WRITE_FAULT;
    return result;
}

LONG SetValue(HKEY key, const char* valueName, DWORD type, std::vector<BYTE> data)
{
    return WriteKey(key, KEY_SET_VALUE, [&](RegKeyNode& node, bool& changed) {
        const std::string name = valueName ? valueName : "";
        if (RegValue* v = node.FindValue(name)) {
            // Setting a value to what it already holds reports no change, so the file is not
            // rewritten; an existing name keeps its original spelling.
            changed = v->type != type || v->data != data;
            v->type = type;
            v->data = std::move(data);
        } else {
            // New values go to the end, which is where EnumValue and the file list them.
            node.values.push_back({name, type, std::move(data)});
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

}  // namespace

std::vector<DamagedSettingsFile> TakeDamagedSettingsFiles()
{
    std::lock_guard lock(g_mutex);
    // std::exchange empties the list, so each damaged file is handed out only once.
    return std::exchange(g_damaged, {});
}

std::vector<DamagedSettingsFile> CheckSettingsFiles()
{
    {
        // The inner scope releases g_mutex, and logs Deferred's messages, before
        // TakeDamagedSettingsFiles locks the same non-recursive mutex.
        Deferred deferred;
        std::lock_guard lock(g_mutex);
        // Not forced, so roots already loaded and unchanged are not read again.
        for (int root = 0; root < kRootCount; ++root)
            Refresh(root, false, deferred);
    }
    return TakeDamagedSettingsFiles();
}

WriteBatch::WriteBatch()
{
    std::lock_guard lock(g_mutex);
    // Only the outermost batch fixes the folder from root 0's file, takes the file lock and clears
    // the flags; every root's file lies in that folder. Nested batches, including those of other
    // threads, only raise depth.
    if (g_batch.depth++ == 0) {
        g_batch.folder = RootFile(0).parent_path();
        // A lock that could not be taken is still stored; writes in the batch then fail with
        // ERROR_WRITE_FAULT.
        g_batch.lock = std::make_unique<FileLock>(g_batch.folder);
        std::fill(std::begin(g_batch.fresh), std::end(g_batch.fresh), false);
        std::fill(std::begin(g_batch.changed), std::end(g_batch.changed), false);
    }
}

WriteBatch::~WriteBatch()
{
    if (open_)
        Commit();
}

bool WriteBatch::Commit()
{
    if (!open_)
        return true;
    // Cleared first, so the destructor does not commit a second time.
    open_ = false;
    Deferred deferred;
    std::lock_guard lock(g_mutex);
    // An inner batch only lowers the depth; its changes are written when the outermost batch ends.
    if (--g_batch.depth > 0)
        return true;
    bool ok = g_batch.lock->ok();
    if (!ok)
        deferred.errors.push_back("The settings folder " + g_batch.folder.string() + " cannot be locked");
    for (int root = 0; root < kRootCount; ++root) {
        // Each changed root is written once; a failure on one root does not stop the others.
        if (g_batch.changed[root] && !Save(root, deferred))
            ok = false;
    }
    // Releases the folder's file lock; other processes see the changes from now on.
    g_batch.lock.reset();
    return ok;
}

void ResetForTests()
{
    // The open batch, if any, is left as it is.
    std::lock_guard lock(g_mutex);
    for (auto& state : g_roots)
        state = RootState{};
    g_damaged.clear();
    g_cleanedFolders.clear();
}

}  // namespace zave::registry

using namespace zave::registry;

// The predefined roots are the addresses of g_predefined's entries.
const HKEY HKEY_CLASSES_ROOT = &g_predefined[0];
const HKEY HKEY_CURRENT_USER = &g_predefined[1];
const HKEY HKEY_LOCAL_MACHINE = &g_predefined[2];

CRegKey::~CRegKey()
{
    Close();
}

// The source gives up its handle, so only one object frees it.
CRegKey::CRegKey(CRegKey&& other) noexcept : key_(other.key_)
{
    other.key_ = nullptr;
}

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept
{
    if (this != &other) {
        Close();
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

LONG CRegKey::Close()
{
    // Handles allocated by Open and Create are deleted; the predefined roots never are.
    if (key_ && !IsPredefined(key_))
        delete key_;
    key_ = nullptr;
    return ERROR_SUCCESS;
}

LONG CRegKey::Open(HKEY parent, const char* keyName, REGSAM samDesired)
{
    if (!parent)
        return ERROR_INVALID_HANDLE;
    // The path is stored relative to the root, e.g. parent path "Software" and keyName "Zave" give
    // "Software\\Zave"; the parent's access mask is not consulted.
    const std::string path = JoinPath(parent->path, keyName);
    const int root = parent->root;
    Deferred deferred;
    {
        std::lock_guard lock(g_mutex);
        Refresh(root, false, deferred);
        // A missing key returns before Close, so the key this object held stays open when Open
        // fails.
        if (!Resolve(g_roots[root].tree, SplitKeyPath(path)))
            return ERROR_FILE_NOT_FOUND;
    }
    Close();
    // The handle records only root, path and samDesired; the node is looked up again on every
    // call.
    key_ = new KeyHandle{root, path, samDesired};
    return ERROR_SUCCESS;
}

LONG CRegKey::Create(HKEY parent, const char* keyName, REGSAM samDesired)
{
    if (!parent)
        return ERROR_INVALID_HANDLE;
    const std::string path = JoinPath(parent->path, keyName);
    const int root = parent->root;
    const auto parts = SplitKeyPath(path);
    // A full-access handle on the root lets WriteKey create the whole path from the top, under one
    // lock and with one save.
    KeyHandle rootHandle{root, "", KEY_ALL_ACCESS};
    const LONG result = WriteKey(&rootHandle, 0, [&](RegKeyNode& node, bool& changed) {
        RegKeyNode* current = &node;
        for (const auto& part : parts) {
            RegKeyNode* next = current->FindSubkey(part);
            if (!next) {
                auto child = std::make_unique<RegKeyNode>();
                child->name = part;
                next = child.get();
                current->subkeys.emplace(part, std::move(child));
                // Only a created part marks a change, so creating a key that already exists writes
                // nothing.
                changed = true;
            }
            current = next;
        }
        return ERROR_SUCCESS;
    });
    if (result != ERROR_SUCCESS)
        return result;
    Close();
    key_ = new KeyHandle{root, path, samDesired};
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryValueType(const char* valueName, DWORD* type, ULONG* size) const
{
    return ReadKey(key_, KEY_QUERY_VALUE, [&](RegKeyNode& node) {
        const RegValue* v = node.FindValue(valueName ? valueName : "");
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        if (size)
            *size = static_cast<ULONG>(v->data.size() + (v->type == REG_SZ ? 1 : 0));
        return ERROR_SUCCESS;
    });
}

namespace {

// Runs f on the bytes of a value of the given type.
template <class F>
LONG ReadValue(HKEY key, const char* valueName, DWORD type, F&& f)
{
    return ReadKey(key, KEY_QUERY_VALUE, [&](RegKeyNode& node) -> LONG {
        const RegValue* v = node.FindValue(valueName ? valueName : "");
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        // A value of another type fails instead of being converted.
        if (v->type != type)
            return ERROR_INVALID_DATA;
        return f(v->data);
    });
}

// Copies a value into the caller's buffer of *size bytes, with a terminating zero for texts;
// when it does not fit, the buffer stays as it was and *size tells what is needed.
LONG CopyOut(const std::vector<BYTE>& data, bool terminate, void* buffer, ULONG* size)
{
    const ULONG needed = static_cast<ULONG>(data.size() + (terminate ? 1 : 0));
    // A null buffer asks only for the size. E.g. "abc" with *size 3 gives ERROR_MORE_DATA and sets
    // *size to 4; with *size 4 it copies a, b, c and 0.
    if (!buffer || *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    auto* out = static_cast<BYTE*>(buffer);
    if (!data.empty())
        std::memcpy(out, data.data(), data.size());
    if (terminate)
        out[data.size()] = 0;
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

LONG CRegKey::QueryDWORDValue(const char* valueName, DWORD& value) const
{
    return ReadValue(key_, valueName, REG_DWORD, [&](const std::vector<BYTE>& d) {
        if (d.size() != 4)
            return ERROR_INVALID_DATA;
        // The top byte is widened to DWORD before its shift, e.g. 78 56 34 12 gives 0x12345678.
        value = d[0] | (d[1] << 8) | (d[2] << 16) | (DWORD(d[3]) << 24);
        return ERROR_SUCCESS;
    });
}

LONG CRegKey::QueryStringValue(const char* valueName, char* buffer, ULONG* chars) const
{
    if (!chars)
        return ERROR_INVALID_PARAMETER;
    return ReadValue(key_, valueName, REG_SZ,
                     [&](const std::vector<BYTE>& d) { return CopyOut(d, true, buffer, chars); });
}

LONG CRegKey::QueryStringValue(const char* valueName, std::string& value) const
{
    return ReadValue(key_, valueName, REG_SZ, [&](const std::vector<BYTE>& d) {
        // The value's bytes, with no terminator; value is left untouched on failure.
        value.assign(d.begin(), d.end());
        return ERROR_SUCCESS;
    });
}

LONG CRegKey::QueryBinaryValue(const char* valueName, void* buffer, ULONG* bytes) const
{
    if (!bytes)
        return ERROR_INVALID_PARAMETER;
    return ReadValue(key_, valueName, REG_BINARY,
                     [&](const std::vector<BYTE>& d) { return CopyOut(d, false, buffer, bytes); });
}

LONG CRegKey::QueryBinaryValue(const char* valueName, std::vector<BYTE>& value) const
{
    return ReadValue(key_, valueName, REG_BINARY, [&](const std::vector<BYTE>& d) {
        value = d;
        return ERROR_SUCCESS;
    });
}

LONG CRegKey::SetDWORDValue(const char* valueName, DWORD value)
{
    // Stored little-endian, e.g. 0x12345678 becomes 78 56 34 12.
    return ::SetValue(key_, valueName, REG_DWORD, {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)});
}

LONG CRegKey::SetStringValue(const char* valueName, const char* value)
{
    if (!value)
        return ERROR_INVALID_PARAMETER;
    // Stored without the terminator; QueryStringValue adds it back when copying out.
    const std::size_t n = std::strlen(value);
    return ::SetValue(key_, valueName, REG_SZ, std::vector<BYTE>(value, value + n));
}

LONG CRegKey::SetBinaryValue(const char* valueName, const void* data, ULONG bytes)
{
    // Null data is allowed only with zero bytes, which stores an empty value.
    if (!data && bytes)
        return ERROR_INVALID_PARAMETER;
    const auto* p = static_cast<const BYTE*>(data);
    return ::SetValue(key_, valueName, REG_BINARY, std::vector<BYTE>(p, p + bytes));
}

LONG CRegKey::SetKeyValue(const char* subKey, const char* value, const char* valueName)
{
    if (!key_)
        return ERROR_INVALID_HANDLE;
    CRegKey sub;
    // A null subKey names this key itself; the temporary key is closed when sub leaves scope.
    const LONG result = sub.Create(key_, subKey, KEY_ALL_ACCESS);
    return result == ERROR_SUCCESS ? sub.SetStringValue(valueName, value) : result;
}

LONG CRegKey::DeleteValue(const char* valueName)
{
    return WriteKey(key_, KEY_SET_VALUE, [&](RegKeyNode& node, bool& changed) {
        const std::string name = valueName ? valueName : "";
        for (auto it = node.values.begin(); it != node.values.end(); ++it) {
            if (EqualsNoCase(it->name, name)) {
                node.values.erase(it);
                changed = true;
                // Only the first case-insensitive match is removed; a missing value returns
                // without a change, so nothing is written.
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

namespace {
LONG DeleteKeyBelow(HKEY key, const char* subKey, bool recursive)
{
    const auto parts = SplitKeyPath(subKey ? subKey : "");
    // An empty path would name the key itself, which is refused.
    if (parts.empty())
        return ERROR_INVALID_PARAMETER;
    return WriteKey(key, KEY_SET_VALUE, [&](RegKeyNode& node, bool& changed) {
        const RegKeyNode* target = Resolve(node, parts);
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // A non-recursive delete of a key that has subkeys is refused.
        if (!recursive && !target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        std::vector<std::string> parentParts(parts.begin(), parts.end() - 1);
        // This lookup succeeds because the target below it was just found; erasing the map entry
        // frees the whole subtree.
        RegKeyNode* holder = Resolve(node, parentParts);
        holder->subkeys.erase(parts.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}
}  // namespace

LONG CRegKey::DeleteSubKey(const char* subKey)
{
    return DeleteKeyBelow(key_, subKey, false);
}

LONG CRegKey::RecurseDeleteKey(const char* subKey)
{
    return DeleteKeyBelow(key_, subKey, true);
}

LONG CRegKey::EnumKey(DWORD index, std::string& name) const
{
    return ReadKey(key_, KEY_ENUMERATE_SUB_KEYS, [&](RegKeyNode& node) {
        // Subkeys come in the map's case-insensitive order. Each call rereads a changed file, so
        // an index can shift if another process changes the key between calls.
        if (index >= node.subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = node.subkeys.begin();
        // std::advance walks the map, so each call takes time in proportion to index.
        std::advance(it, index);
        name = it->second->name;
        return ERROR_SUCCESS;
    });
}

LONG CRegKey::EnumKey(DWORD index, char* name, DWORD* chars) const
{
    if (!chars)
        return ERROR_INVALID_PARAMETER;
    std::string found;
    const LONG result = EnumKey(index, found);
    if (result != ERROR_SUCCESS)
        return result;
    // On ERROR_MORE_DATA *chars counts the terminator, on success it does not: "Opts" with *chars
    // 4 gives ERROR_MORE_DATA and 5; with 5 it copies the name and sets 4.
    if (!name || *chars < found.size() + 1) {
        *chars = static_cast<DWORD>(found.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, found.c_str(), found.size() + 1);
    *chars = static_cast<DWORD>(found.size());
    return ERROR_SUCCESS;
}

LONG CRegKey::EnumValue(DWORD index, std::string& name, DWORD* type) const
{
    return ReadKey(key_, KEY_QUERY_VALUE, [&](RegKeyNode& node) {
        // Values come in stored order; this call needs KEY_QUERY_VALUE, not
        // KEY_ENUMERATE_SUB_KEYS.
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        name = node.values[index].name;
        if (type)
            *type = node.values[index].type;
        return ERROR_SUCCESS;
    });
}
