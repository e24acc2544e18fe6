// An append to the pending file taken back while another program appends.
#include "zave/testing/database/db_test_support.h"

#include "zave/database/pending_sql.h"
#include "zave/database/signal_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// ---- the pending file: an append taken back -------------------------------------------------

// An entry of its own number: the same number gives the same bytes.
PendingRecord FileRow(int n)
{
    PendingRecord record = PendingRecord::Entry(QStringLiteral("RecordSignalFile"), QVariantList{7, SignalFileName(n), -1});
    record.entryId = QStringLiteral("entry-%1").arg(n);
    return record;
}

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Encoded(std::initializer_list<int> numbers)
{
    std::vector<std::string> records;
    for (int n : numbers)
        records.push_back(EncodePendingRecord(FileRow(n)));
    return records;
}

TEST(PendingAppendTakenBack, OnlyItsOwnRecordsGoWhateverCameBeforeOrAfter)
{
    zave::testing::TempDir dir;
    const fs::path path = dir.path() / "sql_pend.dat";
    const std::vector<std::string> before = Encoded({1}), mine = Encoded({2, 3}), after = Encoded({4});
    const struct {
        const char* what;
        bool earlier;                                 // a record stands before the append
        bool later;                                   // another program appends after it
        std::function<void(CPendingSqlFile&)> since;  // what happens to the file meanwhile
        std::vector<std::string> left;                // the records left
    } cases[] = {
        {"alone in a new file", false, false, {}, {}},
        {"at the end", true, false, {}, before},
        {"another program's record after it", true, true, {}, {before[0], after[0]}},
        {"the file rewritten since, its records moved",
         true, true,
         [&](CPendingSqlFile& f) { f.Rewrite({after[0], mine[0], mine[1]}); },
         {after[0]}},
        {"its records gone already", true, true, [&](CPendingSqlFile& f) { f.Rewrite({before[0], after[0]}); },
         {before[0], after[0]}},
    };
    for (const auto& c : cases) {
        fs::remove(path);
        CPendingSqlFile own(path), other(path);
        if (c.earlier)
            other.AppendEncoded(before);
        const std::string bytesBefore = Bytes(path);
        const zave::core::PendingAppendPlace place = own.AppendEncodedAt(mine);
        if (c.later)
            other.AppendEncoded(after);
        if (c.since)
            c.since(other);
        own.RemoveAppended(place);
        EXPECT_EQ(other.ReadAll(), c.left) << c.what;
        if (c.left.empty()) {
            EXPECT_FALSE(fs::exists(path)) << c.what;
        }
        if (!c.later) {
            EXPECT_EQ(Bytes(path), bytesBefore) << c.what;
        }
    }
}

// Two programs on one file: one appends its entries, the other appends and takes back its own
// over and over. Every entry of the first is there at the end, once, in order, and none of the
// second's.
TEST(PendingAppendTakenBack, AnotherProcessAppendingMeanwhileLosesNothing)
{
    zave::testing::TempDir dir;
    const fs::path path = dir.path() / "sql_pend.dat";
    constexpr int kEntries = 100;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CPendingSqlFile appender(path);
        for (int i = 0; i < kEntries; ++i)
            appender.AppendEncoded(Encoded({i}));
        ::_exit(0);
    }
    CPendingSqlFile undoing(path);
    int rounds = 0;
    int status = 0;
    for (;; ++rounds) {
        const auto place = undoing.AppendEncodedAt(Encoded({100000 + rounds, 200000 + rounds}));
        undoing.RemoveAppended(place);
        if (::waitpid(child, &status, WNOHANG) == child)
            break;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> expected;
    for (int i = 0; i < kEntries; ++i)
        expected.push_back(Encoded({i})[0]);
    EXPECT_EQ(undoing.ReadAll(), expected) << rounds << " rounds taken back";
}

}  // namespace
