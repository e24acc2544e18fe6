/*
 * Tests CRegKey over settings kept as .reg text files, one per root, in the registry folder of the
 * data root. The fixture calls ResetForTests before and after each test; a call inside a test
 * stands for a new process start that reads the files again. The tests cover return codes, and
 * outputs left untouched, on failed reads. They also cover key creation, enumeration and deletion,
 * text persistence, two processes writing at once, and damaged files set aside while defaults
 * return. The last ones cover cleanup of leftover temporary files and WriteBatch holding file
 * writes until the batch ends.
 */
#include "zave/registry.h"

#include "zave/testing/temp_data_root.h"
#include "zave/paths.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
protected:
    // root_ is constructed before this body runs and destroyed after the destructor body, so both
    // resets happen while the temporary data root exists.
    Registry() { zave::registry::ResetForTests(); }
    ~Registry() override { zave::registry::ResetForTests(); }
    zave::testing::TempDataRoot root_;
};

// Reads a whole file as text, used to compare contents and to search for written lines.
std::string ReadFile(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// Counts the replacements of files in a folder while it lives: an atomic replacement renames
// a temporary file of a name of its own ("<file>.tmp-...") onto the file. (Events of renames
// onto one name may be merged into one, those of the temporary names are not.)
class RenameCounter {
public:
    // IN_NONBLOCK lets Count drain the pending events and stop when read fails, instead of
    // blocking. Only IN_MOVED_FROM is watched, and that event names the file renamed away, which
    // is the temporary one.
    explicit RenameCounter(const fs::path& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), watch_(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM))
    {
    }
    ~RenameCounter() { close(fd_); }
    // False if inotify could not be set up; tests assert this before relying on Count.
    bool Ok() const { return fd_ >= 0 && watch_ >= 0; }
    // Replacements of `name` since the last call.
    int Count(const std::string& name)
    {
        // Aligned for inotify_event so the casts below read properly aligned event headers.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            // Each event is a fixed header followed by len bytes of name, so the next event starts
            // sizeof(inotify_event) + len bytes further on.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Only names starting with "<name>.tmp-" count. For example,
                // Count("HKEY_CLASSES_ROOT.reg") counts HKEY_CLASSES_ROOT.reg.tmp-123-1 but not
                // the temporary files of the other roots.
                if (event->len > 0 && std::string(event->name).rfind(name + ".tmp-", 0) == 0)
                    ++counts_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // Returns the total and resets it to zero, so each call covers only renames since the
        // previous call.
        return std::exchange(counts_, 0);
    }

private:
    int fd_;
    int watch_;
    int counts_ = 0;
};

}  // namespace

// No write in this test creates General or ResourceLibrary, so they come from the seeded defaults.
// A missing key gives ERROR_FILE_NOT_FOUND and leaves the CRegKey closed.
TEST_F(Registry, SeededSettingsKeyOpensAndMissingKeyIsNotFound)
{
    CRegKey key;
    EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_ALL_ACCESS), ERROR_SUCCESS);
    std::string library;
    EXPECT_EQ(key.QueryStringValue("ResourceLibrary", library), ERROR_SUCCESS);
    EXPECT_EQ(library, "ZAVE-Eng");
    CRegKey missing;
    EXPECT_EQ(missing.Open(HKEY_LOCAL_MACHINE, "Software\\Nobody", KEY_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(Registry, ReadsLeaveTheVariableAloneUnlessTheyFindTheRightType)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Test"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("Text", "hello"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("Number", 7), ERROR_SUCCESS);

    // 42 is a sentinel: a failed query, whether the value is missing or of the wrong type, must
    // leave it untouched. The lookup as "number" shows value names match regardless of case.
    DWORD number = 42;
    EXPECT_EQ(key.QueryDWORDValue("Missing", number), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.QueryDWORDValue("Text", number), ERROR_INVALID_DATA);
    EXPECT_EQ(number, 42u);
    EXPECT_EQ(key.QueryDWORDValue("number", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);

    char buffer[6] = "xxxxx";
    ULONG chars = 5;  // "hello" needs 6 with its terminator
    // With too small a buffer the call returns ERROR_MORE_DATA, sets chars to the size needed
    // including the terminator (6), and writes nothing into the buffer.
    EXPECT_EQ(key.QueryStringValue("Text", buffer, &chars), ERROR_MORE_DATA);
    EXPECT_EQ(chars, 6u);
    EXPECT_STREQ(buffer, "xxxxx");
    // sizeof buffer is 6, exactly the five letters plus the terminator.
    chars = sizeof buffer;
    EXPECT_EQ(key.QueryStringValue("Text", buffer, &chars), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "hello");
    std::string text = "unchanged";
    EXPECT_EQ(key.QueryStringValue("Number", text), ERROR_INVALID_DATA);
    EXPECT_EQ(text, "unchanged");
}

TEST_F(Registry, KeysAreCreatedEnumeratedAndDeleted)
{
    CRegKey base;
    // Create makes every missing key along the path, so CLSID and {X} come into being with
    // InprocServer32. A null name sets the key's default value.
    ASSERT_EQ(base.Create(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32"), ERROR_SUCCESS);
    ASSERT_EQ(base.SetStringValue(nullptr, "/lib/x.so"), ERROR_SUCCESS);
    CRegKey clsid;
    ASSERT_EQ(clsid.Open(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
    // SetKeyValue creates subkey {A} under CLSID and sets its default value.
    ASSERT_EQ(clsid.SetKeyValue("{A}", "first"), ERROR_SUCCESS);

    std::vector<std::string> names;
    std::string name;
    // Enumeration stops at the first index that fails. {A} comes before {X} although {X} was made
    // first, so the order is not creation order.
    for (DWORD i = 0; clsid.EnumKey(i, name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"{A}", "{X}"}));

    EXPECT_EQ(clsid.DeleteSubKey("{X}"), ERROR_ACCESS_DENIED);  // it has a subkey
    // RecurseDeleteKey removes {X} together with its subkey, so a second call finds nothing to
    // delete.
    EXPECT_EQ(clsid.RecurseDeleteKey("{X}"), ERROR_SUCCESS);
    EXPECT_EQ(clsid.RecurseDeleteKey("{X}"), ERROR_FILE_NOT_FOUND);
    CRegKey gone;
    EXPECT_EQ(gone.Open(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32"), ERROR_FILE_NOT_FOUND);
    std::string value;
    EXPECT_NE(base.QueryStringValue(nullptr, value), ERROR_SUCCESS);  // its key was deleted

    CRegKey readOnly;
    // A key opened with KEY_READ refuses writes with ERROR_ACCESS_DENIED.
    ASSERT_EQ(readOnly.Open(HKEY_CLASSES_ROOT, "CLSID", KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(readOnly.SetDWORDValue("x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(clsid.DeleteValue("absent"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ValuesPersistAsReadableText)
{
    {
        // The writes happen in this inner scope, so the key is closed before the file is read.
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue("Duration", 3), ERROR_SUCCESS);
        const BYTE bytes[] = {1, 2, 3};
        ASSERT_EQ(key.SetBinaryValue("Blob", bytes, 3), ERROR_SUCCESS);
    }
    // The settings of HKEY_LOCAL_MACHINE live in registry/HKEY_LOCAL_MACHINE.reg, with dwords as
    // eight hex digits and binary data as comma-separated bytes.
    const std::string text = ReadFile(root_.path() / "registry" / "HKEY_LOCAL_MACHINE.reg");
    EXPECT_NE(text.find("\"Duration\"=dword:00000003"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Blob\"=hex:01,02,03"), std::string::npos) << text;

    // Dropping the in-memory state makes the next open load the file, so the blob read below must
    // come from disk.
    zave::registry::ResetForTests();
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_READ), ERROR_SUCCESS);
    std::vector<BYTE> blob;
    EXPECT_EQ(key.QueryBinaryValue("Blob", blob), ERROR_SUCCESS);
    EXPECT_EQ(blob, (std::vector<BYTE>{1, 2, 3}));
}

// Two processes writing at the same time: every value of both must be there afterwards.
TEST_F(Registry, ConcurrentWritersInTwoProcessesLoseNothing)
{
    // Each child writes its own 150 names (p0_0 to p0_149, p1_0 to p1_149). A write built on stale
    // file content would drop values of the other process, and the checks below would catch it.
    constexpr int kValues = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // The child resets the state it inherited through fork, so it works from the files
            // rather than from the parent's copy.
            zave::registry::ResetForTests();
            CRegKey key;
            // The comparison yields 1 or 0, so failures counts the calls that did not succeed.
            int failures = key.Create(HKEY_CURRENT_USER, "Shared") != ERROR_SUCCESS;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
                failures += key.SetDWORDValue(name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS;
            }
            // _exit skips the destructors and exit handlers copied from the parent, such as the
            // fixture's reset and the test framework's teardown. The exit status carries the
            // result.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Each child must have exited normally with status 0, meaning every one of its writes
        // returned ERROR_SUCCESS.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Shared", KEY_READ), ERROR_SUCCESS);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kValues; ++i) {
            // 9999 matches no expected value, so a query that succeeded without writing would
            // still fail the check.
            DWORD value = 9999;
            const std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
            EXPECT_EQ(key.QueryDWORDValue(name.c_str(), value), ERROR_SUCCESS) << name;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
    }
}

TEST_F(Registry, DamagedFileIsKeptAsideAndDefaultsComeBack)
{
    const fs::path file = zave::paths::DataRoot() / "registry" / "HKEY_LOCAL_MACHINE.reg";
    // Damaged twice in quick succession: each damaged copy is kept.
    for (const char* garbage : {"garbage-1", "garbage-2"}) {
        SCOPED_TRACE(garbage);
        { std::ofstream(file, std::ios::trunc) << "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n" << garbage << "\n"; }

        // Opening a key loads the damaged file. The load must set the file aside and fall back to
        // the defaults, where General's Duration is 1.
        CRegKey key;
        ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_READ), ERROR_SUCCESS);
        DWORD duration = 0;
        EXPECT_EQ(key.QueryDWORDValue("Duration", duration), ERROR_SUCCESS);
        EXPECT_EQ(duration, 1u);
    }

    // Each of the two loads left its own copy named HKEY_LOCAL_MACHINE.reg.damaged-<suffix>.
    // Sorting by content pairs the copies with garbage-1 and garbage-2 whatever their suffixes.
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("HKEY_LOCAL_MACHINE.reg.damaged-"))
            aside.push_back(ReadFile(entry.path()));
    }
    ASSERT_EQ(aside.size(), 2u);
    std::sort(aside.begin(), aside.end());
    EXPECT_NE(aside[0].find("garbage-1"), std::string::npos);
    EXPECT_NE(aside[1].find("garbage-2"), std::string::npos);
    // Besides the copies, the damage is logged to log/zave.log under the data root.
    const std::string log = ReadFile(zave::paths::DataRoot() / "log" / "zave.log");
    EXPECT_NE(log.find("is damaged"), std::string::npos);

    // Each damaged file is reported once, with the name of its copy.
    const std::vector<zave::registry::DamagedSettingsFile> reports = zave::registry::TakeDamagedSettingsFiles();
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& report : reports) {
        EXPECT_EQ(report.file, file.string());
        EXPECT_TRUE(fs::exists(report.copy)) << report.copy;
        EXPECT_FALSE(report.reason.empty());
    }
    EXPECT_NE(reports[0].copy, reports[1].copy);
    // TakeDamagedSettingsFiles hands over the reports and clears them, so a second call returns
    // none.
    EXPECT_TRUE(zave::registry::TakeDamagedSettingsFiles().empty());
}

TEST_F(Registry, TheUserSettingsAreCheckedAtStartLikeTheOthers)
{
    const fs::path user = zave::paths::DataRoot() / "registry" / "HKEY_CURRENT_USER.reg";
    { std::ofstream(user, std::ios::trunc) << "not a settings file at all\n"; }
    // CheckSettingsFiles checks the files without waiting for a key to be opened. The user file is
    // copied aside byte for byte and replaced by defaults, and a second check finds nothing more.
    const std::vector<zave::registry::DamagedSettingsFile> reports = zave::registry::CheckSettingsFiles();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].file, user.string());
    EXPECT_EQ(ReadFile(reports[0].copy), "not a settings file at all\n");
    EXPECT_TRUE(fs::exists(user));  // the defaults again
    EXPECT_TRUE(zave::registry::CheckSettingsFiles().empty());
}

// A settings write ended part-way (the process killed between writing its temporary file and
// renaming it) leaves the temporary file; the next start removes it, never that of a process
// still running.
TEST_F(Registry, TemporaryFilesOfAnInterruptedWriteGoAtTheNextStart)
{
    const fs::path folder = zave::paths::DataRoot() / "registry";
    // The child writes a temporary file named with its own pid and exits without renaming it. Once
    // the child is reaped, that pid is of no running process, so its file is stale.
    pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        std::ofstream(folder / ("HKEY_LOCAL_MACHINE.reg.tmp-" + std::to_string(getpid()) + "-1")) << "half a file";
        _exit(0);  // as a kill would, before the rename
    }
    int status = 0;
    ASSERT_EQ(waitpid(ended, &status, 0), ended);
    const fs::path stale = folder / ("HKEY_LOCAL_MACHINE.reg.tmp-" + std::to_string(ended) + "-1");
    ASSERT_TRUE(fs::exists(stale));
    // This file carries the pid of the test process, which is alive, so it must survive. other has
    // no pid-and-counter suffix, so it must survive too.
    const fs::path running = folder / ("HKEY_CURRENT_USER.reg.tmp-" + std::to_string(getpid()) + "-7");
    const fs::path other = folder / "HKEY_CURRENT_USER.reg.tmp-notes";
    std::ofstream(running) << "being written";
    std::ofstream(other) << "not a temporary file of a write";

    zave::registry::ResetForTests();  // a new start
    CRegKey key;
    // The open after the reset is the start that runs the cleanup.
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General", KEY_READ), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
}

// A registration's many values: one write of the file at the end of the batch, the values
// readable in the process meanwhile, nested batches writing nothing of their own.
TEST_F(Registry, ABatchWritesEachChangedFileOnceAtItsEnd)
{
    const fs::path folder = zave::paths::DataRoot() / "registry";
    const std::string name = "HKEY_CLASSES_ROOT.reg";
    { CRegKey seed; ASSERT_EQ(seed.Create(HKEY_CLASSES_ROOT, "Seed"), ERROR_SUCCESS); }
    // File contents after the seed write; the batch must leave them unchanged on disk until it
    // ends.
    const std::string before = ReadFile(folder / name);
    // Watching starts after the seed write, so only renames from the batch are counted.
    RenameCounter renames(folder);
    ASSERT_TRUE(renames.Ok());
    {
        zave::registry::WriteBatch batch;
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, "CLSID\\{B}"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(nullptr, "Batch class"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetKeyValue("InprocServer32", "/lib/b.so"), ERROR_SUCCESS);
        {
            // The end of this nested batch writes nothing of its own, as the count of 0 below
            // confirms.
            zave::registry::WriteBatch inner;
            ASSERT_EQ(key.SetDWORDValue("Count", 3), ERROR_SUCCESS);
        }
        // Count is set and then deleted within the batch, so the file written at the end must not
        // hold it.
        ASSERT_EQ(key.DeleteValue("Count"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue("Kept", 4), ERROR_SUCCESS);
        // A second key in the same process sees the values not yet written to the file.
        CRegKey reader;
        ASSERT_EQ(reader.Open(HKEY_CLASSES_ROOT, "CLSID\\{B}\\InprocServer32", KEY_READ), ERROR_SUCCESS);
        std::string path;
        EXPECT_EQ(reader.QueryStringValue(nullptr, path), ERROR_SUCCESS);
        EXPECT_EQ(path, "/lib/b.so");
        EXPECT_EQ(ReadFile(folder / name), before);
        EXPECT_EQ(renames.Count(name), 0);
        // Commit returns true. After the batch ends, exactly one rename of the CLASSES_ROOT file
        // is counted and none of the other two roots.
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(renames.Count(name), 1);
    EXPECT_EQ(renames.Count("HKEY_CURRENT_USER.reg") + renames.Count("HKEY_LOCAL_MACHINE.reg"), 0);

    zave::registry::ResetForTests();  // read back from the file
    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT, "CLSID\\{B}", KEY_READ), ERROR_SUCCESS);
    DWORD kept = 0;
    DWORD count = 0;
    EXPECT_EQ(key.QueryDWORDValue("Kept", kept), ERROR_SUCCESS);
    EXPECT_EQ(kept, 4u);
    // Count was deleted inside the batch, so it is absent once the state is read back from the
    // file.
    EXPECT_EQ(key.QueryDWORDValue("Count", count), ERROR_FILE_NOT_FOUND);
    std::string description;
    EXPECT_EQ(key.QueryStringValue(nullptr, description), ERROR_SUCCESS);
    EXPECT_EQ(description, "Batch class");
}

// A process that ends inside a batch leaves the file as it was, and its lock goes with it.
TEST_F(Registry, AProcessEndingInsideABatchLeavesTheFileAsItWas)
{
    const fs::path file = zave::paths::DataRoot() / "registry" / "HKEY_CURRENT_USER.reg";
    { CRegKey seed; ASSERT_EQ(seed.Create(HKEY_CURRENT_USER, "Before"), ERROR_SUCCESS); }
    // Contents after the seed write, compared with the file after the child has ended.
    const std::string before = ReadFile(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens a batch and leaves through _exit, so the batch's destructor never runs
        // and its changes stay in the dead process's memory.
        zave::registry::ResetForTests();
        zave::registry::WriteBatch batch;
        CRegKey key;
        const bool ok = key.Create(HKEY_CURRENT_USER, "Half") == ERROR_SUCCESS &&
                        key.SetDWORDValue("Value", 1) == ERROR_SUCCESS;
        _exit(ok ? 0 : 1);  // as a crash would, before the batch ends
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The file is byte for byte as before, and Half does not exist, so nothing of the batch
    // reached disk.
    EXPECT_EQ(ReadFile(file), before);
    CRegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Half", KEY_READ), ERROR_FILE_NOT_FOUND);
    // Creating a key now succeeds, so nothing held by the dead child blocks a new write.
    EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "After"), ERROR_SUCCESS);
}
