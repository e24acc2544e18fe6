// The report editor's close stored over and over on one study: what a store of the findings costs
// (the store in the database and the line of its working copy in the book of working copies) at
// the first stores and after hundreds of them, and what a print's check of the copy costs then
// (the versions the database keeps, and the book's line, whose history the open study holds
// already). Neither should grow with the number of stores before it; the history of the copy's
// version does, a row a store, beside its line.
//
//   side_store_bench [--stores N] [--postgres]
// With --postgres the database is one of its own on the PostgreSQL test server that
// scripts/postgres-test-server.sh starts. Figures are medians over windows of 20 stores.

#include "bench_database.h"

#include "zave/database/study_side_data.h"
#include "zave/database/working_copy_book.h"
#include "zave/testing/temp_data_root.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindow = 20;

double Milliseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Findings of about the size the editor writes: 2 KB of lines, the last naming the store.
SideFiles Findings(int store)
{
    QByteArray bytes = "[Laudo]\r\nSave=Yes\r\n";
    for (int line = 0; bytes.size() < 2000; ++line)
        bytes += "Conclusion" + QByteArray::number(line) + "=A line the physician wrote in the report\r\n";
    bytes += "Comentarios0=version " + QByteArray::number(store) + "\r\n";
    return {{QString(), bytes}};
}

}  // namespace

int main(int argc, char** argv)
{
    int stores = 600;
    bool postgres = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stores" && i + 1 < argc) {
            stores = std::max(2 * kWindow, std::atoi(argv[++i]));
        } else if (arg == "--postgres") {
            postgres = true;
        } else {
            std::fprintf(stderr, "usage: %s [--stores N] [--postgres]\n", argv[0]);
            return 2;
        }
    }
    QCoreApplication application(argc, argv);
    zave::testing::TempDataRoot root;
    TBenchDatabase bench;
    if (const int status = bench.Open(root.path(), postgres))
        return status;
    CZaveDatabase& db = bench.db;
    const QString mark = QStringLiteral("3c0ffee0-side-store-bench");
    int studyId = 0;
    {
        QSqlQuery insert(db.Handle());
        insert.prepare(QStringLiteral("INSERT INTO Estudios (StudyMark) VALUES (?) RETURNING ID"));
        insert.addBindValue(mark);
        if (!insert.exec() || !insert.next()) {
            std::fprintf(stderr, "the study cannot be made\n");
            return 1;
        }
        studyId = insert.value(0).toInt();
    }
    std::printf("%d stores of 2 KB of findings on one study, %s\n", stores, postgres ? "PostgreSQL" : "SQLite");

    CWorkingCopyBook book(root.path() / "working-copies.db");
    TWorkingCopy copy;
    copy.studyMark = mark;
    std::vector<double> storeTimes, checkTimes;
    for (int store = 1; store <= stores; ++store) {
        const SideFiles files = Findings(store);
        const Clock::time_point started = Clock::now();
        const TSideStore stored =
            StoreStudySideKind(db, studyId, mark, {}, StudySideKind::Findings, files, copy);
        if (stored.result != TSideStore::Result::Stored) {
            std::fprintf(stderr, "store %d was not stored: %s\n", store, stored.error.toStdString().c_str());
            return 1;
        }
        static_cast<TSideVersions&>(copy) = stored.now;
        copy.digest = KindDigestOf(files);
        book.Record(StudySideKind::Findings, studyId, copy);
        storeTimes.push_back(Milliseconds(started));
        // A print's check: what the database keeps, against the book's line of the copy.
        const Clock::time_point checked = Clock::now();
        const TSideStored now = StoredKind(ReadStudySideVersions(db, studyId, mark), StudySideKind::Findings);
        const std::optional<TWorkingCopy> line = book.FindLine(StudySideKind::Findings, studyId);
        checkTimes.push_back(Milliseconds(checked));
        if (!line || line->made != now.version || now.digest != copy.digest) {
            std::fprintf(stderr, "store %d: the book and the database disagree\n", store);
            return 1;
        }
    }
    const auto window = [](const std::vector<double>& times, int from) {
        return MedianOf(std::vector<double>(times.begin() + from, times.begin() + from + kWindow));
    };
    const int last = stores - kWindow;
    std::printf("a store (database and book): stores 1 to %d %.2f ms, stores %d to %d %.2f ms (x %.2f)\n", kWindow,
                window(storeTimes, 0), last + 1, stores, window(storeTimes, last),
                window(storeTimes, last) / window(storeTimes, 0));
    std::printf("a print's check of the copy: stores 1 to %d %.2f ms, stores %d to %d %.2f ms (x %.2f)\n", kWindow,
                window(checkTimes, 0), last + 1, stores, window(checkTimes, last),
                window(checkTimes, last) / window(checkTimes, 0));
    std::printf("the copy's history: %zu versions\n", copy.lineage.size());
    return 0;
}
