// Saving and opening a one-hour study (3,600,000 frames, 115 MB of signal in the sampler's
// store, 20 stage files of three minutes): the study save into the database and its signal
// files, against writing the same bytes with write() and fsync; and opening it for review
// into a fresh sampler, against reading the same bytes with read(), warm and cold. Cold means
// the files' pages were dropped from the page cache first: with posix_fadvise(DONTNEED) after
// an fsync, or with --drop-caches through /proc/sys/vm/drop_caches where that is allowed.
//
// Opening is timed both ways the program can hand the frames over: through GetRTBlock alone
// (the sampler copies them into its store) and into a block the sampler prepared (no copy).
// The first open after the save is shown apart: it takes its memory where the system has to
// find it afresh, which on some virtual machines costs more than all the rest of the open.
//
// What the study keeps beside its rows (its findings, its marks, a measured beat for every second
// of the recording and a ten-minute late-potential recording) is what it costs: every round saves
// and opens a study without them and one with them, in turn and each first in every other round,
// so that both meet the machine alike, and prints each figure of both with their ratio. The one
// with them stores them in its save and reads them back in its open, as the program does; their
// cost is the median of the rounds' differences in the save, and their own read in the open. A
// save of the same study again, nothing changed, compares them and writes none of them. --no-side
// runs the study without them only. The reopen with the working copies in step is also timed with
// the book of working copies as the program uses it, once while the book holds 100,000 other
// copies' lines and once with only this study's, and their ratio printed. With --postgres the database is one of its own on the
// PostgreSQL test server that scripts/postgres-test-server.sh starts (the signal files stay on the
// local disk).
//
//   study_io_bench [--runs N] [--minutes M] [--drop-caches] [--no-side] [--postgres] [--verbose]
// Each figure is the median of N rounds (default 5).

#include "bench_database.h"

#include "zave/database/database_settings.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "zave/database/working_copy_book.h"
#include "zave/database/zave_database.h"
#include "zave/sampler/recorder.h"
#include "zave/sampler/sampler_object.h"
#include "zave/testing/postgres_test_database.h"
#include "zave/testing/temp_data_root.h"
#include "zave/com/com_ptr.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/memory.h"
#include "zave/registry.h"
#include "zave/paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kStageMinutes = 3;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A recording the save reads its frames from: every word differs from frame to frame.
class Recording final : public ISamplerBlocks {
public:
    explicit Recording(std::size_t frames) : words_(frames * 16)
    {
        for (std::size_t i = 0; i < words_.size(); ++i)
            words_[i] = static_cast<std::int16_t>(1024 + static_cast<int>((i * 2654435761u) >> 22) % 2000 - 1000);
    }
    HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) override
    {
        if (wordIndex == kLoadSavedFrames || std::uint64_t(wordIndex) + count > words_.size())
            return E_FAIL;
        std::memcpy(destination, words_.data() + wordIndex, std::size_t(count) * sizeof(short));
        return S_OK;
    }
    std::int16_t Word(std::size_t index) const { return words_[index]; }

private:
    std::vector<std::int16_t> words_;
};

// The sampler as the program's document reaches it: GetRTBlock, a negative index loading saved
// frames; with `prepared`, also the block the sampler prepares for them.
class SamplerBlocks final : public ISamplerBlocks {
public:
    SamplerBlocks(ISampler* sampler, bool prepared) : sampler_(sampler), prepared_(prepared) {}
    HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) override
    {
        if (wordIndex == kLoadSavedFrames)
            return sampler_->GetRTBlock(-1, destination, count);
        if (wordIndex > UINT(INT_MAX))
            return E_FAIL;
        return sampler_->GetRTBlock(INT(wordIndex), destination, count);
    }
    short* SavedFramesBlock(UINT bytes) override
    {
        zave::com::ComPtr<ISamplerLoad> load;
        if (!prepared_ || sampler_->QueryInterface(ISamplerLoad::iid, load.PutVoid()) != S_OK)
            return nullptr;
        SHORT* block = nullptr;
        return load->PrepareSavedData(bytes, &block) == S_OK ? block : nullptr;
    }

private:
    ISampler* sampler_;
    bool prepared_;
};

std::vector<TErgoEvent> Stages(int minutes)
{
    std::vector<TErgoEvent> events;
    for (int t = 0; t < minutes; t += kStageMinutes) {
        TErgoEvent e;
        e.time = t * 60000;
        e.stage = t / kStageMinutes;
        e.name = "Stage " + std::to_string(e.stage);
        e.systolic = 120;
        e.diastolic = 80;
        e.heartRate = 90;
        events.push_back(e);
    }
    return events;
}

std::vector<fs::path> SignalFiles(CZaveDatabase& db, int studyId)
{
    std::vector<fs::path> files;
    CDB_DataEstudios rows(&db);
    rows.Open(QStringLiteral("{call GetSignalData2(?)}"), {studyId});
    for (; !rows.IsEOF(); rows.MoveNext())
        files.push_back(SignalFilePath(ReadDataDirSetting(), rows.m_DataPath));
    rows.Close();
    return files;
}

std::uint64_t Bytes(const std::vector<fs::path>& files)
{
    std::uint64_t total = 0;
    for (const fs::path& f : files)
        total += fs::file_size(f);
    return total;
}

bool dropCaches = false;
bool verbose = false;

// Takes the files' pages out of the page cache.
void DropFromCache(const std::vector<fs::path>& files)
{
    if (dropCaches) {
        ::sync();
        std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
        return;
    }
    for (const fs::path& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// The reference for the save: the same number of bytes in files of the same sizes, written
// with write() in 1 MB pieces and each fsync'd.
double WriteReference(const fs::path& folder, const std::vector<std::uint64_t>& sizes)
{
    std::vector<char> piece(1 << 20, 'x');
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const fs::path path = folder / ("reference-" + std::to_string(i));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (std::uint64_t left = sizes[i]; left > 0;) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(left, piece.size()));
            if (::write(fd, piece.data(), n) != ssize_t(n))
                break;
            left -= n;
        }
        ::fsync(fd);
        ::close(fd);
    }
    const double seconds = Seconds(start);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        fs::remove(folder / ("reference-" + std::to_string(i)));
    return seconds;
}

// The reference for the open: the same files read whole with read() into one buffer.
double ReadReference(const std::vector<fs::path>& files, std::vector<char>& buffer)
{
    const Clock::time_point start = Clock::now();
    std::size_t at = 0;
    for (const fs::path& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data() + at, std::min<std::size_t>(1 << 20, buffer.size() - at));
            if (n <= 0)
                break;
            at += std::size_t(n);
        }
        ::close(fd);
    }
    return Seconds(start);
}

// What a study of that length keeps beside its rows, sized as the program writes it: the
// findings, three marks, an 852-byte measured beat for every second and a late-potential
// recording of ten minutes (6 bytes a frame) with its header.
StudySideData SideData(std::size_t frames)
{
    StudySideData side;
    side[StudySideKind::Findings][QString()] =
        QByteArray("[Laudo]\r\nSave=Yes\r\nn_Motivos=1\r\nMotivo0=Dolor precordial\r\n").repeated(40);
    side[StudySideKind::Marks][QString()] = QByteArray(4 + 3 * 4, '\x01');
    const std::size_t beats = frames / 1000;
    QByteArray measured(int(4 + beats * 852), '\0');
    for (int i = 0; i < measured.size(); ++i)
        measured[i] = char((i * 2654435761u) >> 24);
    side[StudySideKind::Measurements][QString()] = measured;
    QByteArray ecg(int(std::min<std::size_t>(frames, 600000) * 6), '\0');
    for (int i = 0; i < ecg.size(); ++i)
        ecg[i] = char((i * 40503u) >> 8);
    side[StudySideKind::LatePotentials][QStringLiteral("ECG.DAT")] = ecg;
    side[StudySideKind::LatePotentials][QStringLiteral("Header.xml")] = QByteArray("<Header/>").repeated(100);
    return side;
}

std::size_t SideBytes(const StudySideData& side)
{
    std::size_t bytes = 0;
    for (const auto& [kind, files] : side)
        for (const auto& [name, data] : files)
            bytes += std::size_t(data.size());
    return bytes;
}

struct OpenResult {
    double seconds = 0;
    double sideSeconds = 0;  // of `seconds`, reading what the study keeps beside its rows
    bool ok = false;
};

// How the open takes what the study keeps beside its rows: all of its bytes from the database (a
// workstation that has no working copies of them yet), or, as the program opens a study whose
// working copies are in step, only their versions from the database and the marks and measured
// beats it loads from its working copies.
enum class SideOpen { Database, CopiesInStep };

OpenResult Open(CZaveDatabase& db, int studyId, bool prepared, const Recording& recording, std::size_t frames,
                std::size_t sideBytes, SideOpen how = SideOpen::Database, const std::vector<fs::path>& copies = {})
{
    auto* object = new zave::sampler::CSampler(zave::sampler::RecorderOptions{});
    zave::com::ComPtr<ISampler> sampler;
    object->QueryInterface(ISampler::iid, sampler.PutVoid());
    object->Release();
    SamplerBlocks blocks(sampler.Get(), prepared);
    TStudyData study;
    const Clock::time_point start = Clock::now();
    BOOL read = CDB_Estudios(&db).GetStudyData4(studyId, study);
    read = read && CDB_DataEstudios(&db).ReadStageFiles(studyId, study, &blocks);
    std::size_t sideRead = 0;
    const Clock::time_point sideStart = Clock::now();
    bool sideOk = true;
    if (sideBytes > 0 && how == SideOpen::Database) {
        sideRead = SideBytes(ReadStudySideData(db, studyId, study.m_strStudyMark));
        sideOk = sideRead == sideBytes;
    } else if (sideBytes > 0) {
        sideOk = ReadStudySideVersions(db, studyId, study.m_strStudyMark).size() == kStudySideKinds.size();
        for (const fs::path& copy : copies)
            sideOk = sideOk && ReadSideFile(copy, nullptr).has_value();
    }
    OpenResult result{Seconds(start), Seconds(sideStart), read != FALSE && sideOk};
    // The frames arrived whole: the size, and words of the first and the last frame.
    UINT size = 0;
    sampler->GetSize(&size);
    SHORT first = 0, last = 0;
    sampler->GetSample(0, 8, &first);
    sampler->GetSample(UINT(frames - 1), 14, &last);
    result.ok = result.ok && size == frames && first == recording.Word(8) &&
                last == recording.Word((frames - 1) * 16 + 14);
    return result;
}

// The book of working copies of a workstation after years of studies: the lines of 100,000 copies
// of other studies (25,000 studies of each of the four kinds), each as long as the program writes
// it.
constexpr int kOtherCopies = 100000;
constexpr int kBookOpens = 5;  // of each book in every round

QString BenchHex(int seed, int length)
{
    QByteArray hex;
    for (int round = 0; hex.size() < length; ++round)
        hex += QCryptographicHash::hash(QByteArray::number(seed) + '/' + QByteArray::number(round),
                                        QCryptographicHash::Sha256)
                   .toHex();
    return QString::fromLatin1(hex.left(length));
}

TWorkingCopy BenchCopy(int seed, const QString& stamp)
{
    TWorkingCopy copy;
    copy.studyMark = BenchHex(seed, 36);
    copy.made = BenchHex(seed + 1, 64);
    // A history of a few versions, as a copy stored now and then has.
    for (int version = 0; version < 4; ++version)
        copy.lineage.push_back(BenchHex(seed * 8 + version, 36));
    copy.lineage.push_back(copy.made);
    copy.digest = copy.made;
    copy.stamp = stamp;
    return copy;
}

bool FillBook(const fs::path& file)
{
    std::map<CWorkingCopyBook::Key, TWorkingCopy> lines;
    for (int i = 0; i < kOtherCopies; ++i)
        lines[{kStudySideKinds[std::size_t(i % 4)], 10000000 + i / 4}] =
            BenchCopy(i, QStringLiteral("%1-1700000000%2-%3").arg(800 + i).arg(i, 9, 10, QChar(u'0')).arg(5000000 + i));
    try {
        CWorkingCopyBook(file).Change(lines, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the book of working copies cannot be written: %s\n", e.what());
        return false;
    }
    return true;
}

// The study's lines in a book, as Open Study recorded them with its copies (those of the marks and
// measured beats on the disk); the lines of the study of the round before go.
void RecordStudy(const fs::path& file, int studyId, int studyBefore, const std::map<StudySideKind, fs::path>& copies)
{
    CWorkingCopyBook book(file);
    book.Defer();
    for (StudySideKind kind : kStudySideKinds) {
        if (studyBefore > 0)
            book.Forget(kind, studyBefore);
        const auto copy = copies.find(kind);
        book.Record(kind, studyId, BenchCopy(studyId * 4 + int(kind), copy == copies.end() ? QString() : CopyStamp(copy->second)));
    }
    book.Flush();
}

// What Open Study does with its book for a study whose copies are in step: a book for the
// operation, each kind's line found, the copies' stamps compared with their lines', the lines
// recorded again and flushed once. Its seconds; negative when a copy was not found in step.
double BookOfTheOpen(const fs::path& file, int studyId, const std::map<StudySideKind, fs::path>& copies)
{
    const Clock::time_point start = Clock::now();
    CWorkingCopyBook book(file);
    book.Defer();
    bool inStep = true;
    for (StudySideKind kind : kStudySideKinds) {
        const std::optional<TWorkingCopy> line = book.Find(kind, studyId);
        if (!line) {
            inStep = false;
            continue;
        }
        const auto copy = copies.find(kind);
        if (copy != copies.end())
            inStep = inStep && line->stamp == CopyStamp(copy->second);
        book.Record(kind, studyId, *line);
    }
    book.Flush();
    return inStep ? Seconds(start) : -1.0;
}

// The study saved and opened with what it keeps beside its rows, or without: its figures.
struct Variant {
    bool withSide = false;
    StudySideData side;
    int studyId = -1;
    int bookStudy = -1;  // the study whose lines the books hold
    std::vector<fs::path> files;
    std::vector<double> save, saveAgain, first, openCopy, openPrepared, coldCopy, coldPrepared, sideRead, inStep,
        sideInStep;
    // The reopen with its copies in step and the book, which holds the lines of 100,000 other copies
    // or only this study's; and the book's part of each.
    std::vector<double> inStepLargeBook, inStepSmallBook, largeBook, smallBook;
};

struct Setting {
    CZaveDatabase* db;
    int patient;
    std::size_t frames;
    const Recording* recording;
    const std::vector<TErgoEvent>* events;
    fs::path scratch;  // where the reference writes its files
    fs::path largeBook, smallBook;
};

// The plain reads and writes of the same bytes, taken in every round of both variants: the open
// that follows finds the memory as the references leave it.
struct References {
    std::vector<double> write, read, coldRead;
};

bool Save(const Setting& at, TStudyData& s, QString& why)
{
    CEstudios writer(at.db);
    writer.SetNewStudy(s.m_nStudyId < 0);
    DWORD lastR = DWORD(at.frames);
    const BOOL saved = writer.SaveStudy(s, *at.events, const_cast<Recording*>(at.recording), 0, lastR,
                                        DWORD(at.frames), FALSE);
    why = writer.m_strSaveError;
    return saved != FALSE;
}

// One round of a variant: a new study saved, saved again unchanged, then opened fresh, warm and
// cold both ways. False when a save failed or an open did not give back what was saved.
bool Round(const Setting& at, Variant& v, int round, References& references)
{
    // A new study each time, its files and rows gone before the next.
    if (v.studyId > 0) {
        CDB_DataEstudios(at.db).DeleteSignalFiles(v.studyId);
        CDB_Estudios(at.db).DeleteStudy(v.studyId);
    }
    TStudyData s;
    s.m_nStudyId = -1;
    s.m_Date = QDateTime::currentDateTime();
    s.m_nStudyType = 1;
    s.m_nBaseFileNumber = ReadBaseFileNumber();
    s.m_Side = v.side;
    s.m_nPatientId = at.patient;
    QString why;
    Clock::time_point start = Clock::now();
    if (!Save(at, s, why)) {
        std::fprintf(stderr, "the study was not saved: %s\n", why.toStdString().c_str());
        return false;
    }
    v.save.push_back(Seconds(start));
    // Saved again as it is: nothing of it changed, so the save writes none of its rows, files or
    // what it keeps beside them; it only holds its row.
    start = Clock::now();
    if (!Save(at, s, why)) {
        std::fprintf(stderr, "the study was not saved again: %s\n", why.toStdString().c_str());
        return false;
    }
    v.saveAgain.push_back(Seconds(start));
    v.studyId = s.m_nStudyId;
    v.files = SignalFiles(*at.db, v.studyId);
    std::vector<std::uint64_t> sizes;
    for (const fs::path& f : v.files)
        sizes.push_back(fs::file_size(f));
    references.write.push_back(WriteReference(at.scratch, sizes));
    {
        std::vector<char> buffer(Bytes(v.files));
        ReadReference(v.files, buffer);  // warms the cache
        references.read.push_back(ReadReference(v.files, buffer));
        DropFromCache(v.files);
        references.coldRead.push_back(ReadReference(v.files, buffer));
        ReadReference(v.files, buffer);  // and warms it again for the open
    }

    const std::size_t sideBytes = SideBytes(v.side);
    // The first open after other work takes its store in memory the system has to find
    // afresh; the ones after it reuse what the one before let go.
    const OpenResult fresh = Open(*at.db, v.studyId, true, *at.recording, at.frames, sideBytes);
    v.first.push_back(fresh.seconds);
    bool ok = fresh.ok;
    const char* name = v.withSide ? "with side data" : "without";
    if (verbose)
        std::printf("round %d, %s: save %.3f s, again %.3f s; first open after the save %.3f s\n", round, name,
                    v.save.back(), v.saveAgain.back(), fresh.seconds);
    // The program's reopen: the working copies of the marks and measured beats, which it loads,
    // lie on this workstation's disk (written as Open Study writes them).
    std::vector<fs::path> copies;
    for (StudySideKind kind : {StudySideKind::Marks, StudySideKind::Measurements}) {
        const auto at_ = v.side.find(kind);
        if (at_ == v.side.end())
            continue;
        copies.push_back(at.scratch / ("copy-" + StudySideKindName(kind).toStdString()));
        const QByteArray& bytes = at_->second.begin()->second;
        zave::paths::WriteFileAtomically(copies.back(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    const OpenResult inStep =
        Open(*at.db, v.studyId, true, *at.recording, at.frames, sideBytes, SideOpen::CopiesInStep, copies);
    v.inStep.push_back(inStep.seconds);
    v.sideInStep.push_back(inStep.sideSeconds);
    ok = ok && inStep.ok;
    if (v.withSide) {
        // The same with the book, holding 100,000 other copies' lines or only this study's, in turn
        // and each first in every other round; a few times each, as the open is short and the
        // machine shared.
        std::map<StudySideKind, fs::path> copyOf;
        for (const fs::path& copy : copies)
            copyOf[copy.filename() == "copy-marks" ? StudySideKind::Marks : StudySideKind::Measurements] = copy;
        for (const fs::path& book : {at.largeBook, at.smallBook})
            RecordStudy(book, v.studyId, v.bookStudy, copyOf);
        v.bookStudy = v.studyId;
        for (int i = 0; i < 2 * kBookOpens; ++i) {
            const bool large = (i + round) % 2 == 0;
            const OpenResult open =
                Open(*at.db, v.studyId, true, *at.recording, at.frames, sideBytes, SideOpen::CopiesInStep, copies);
            const double book = BookOfTheOpen(large ? at.largeBook : at.smallBook, v.studyId, copyOf);
            ok = ok && open.ok && book >= 0;
            (large ? v.inStepLargeBook : v.inStepSmallBook).push_back(open.seconds + book);
            (large ? v.largeBook : v.smallBook).push_back(book);
            if (verbose)
                std::printf("round %d, working copies in step, book of %s: open %.4f s, its book %.4f s\n", round,
                            large ? "100,000 other copies" : "this study only", open.seconds, book);
        }
    }
    for (const bool prepared : {false, true}) {
        const OpenResult warm = Open(*at.db, v.studyId, prepared, *at.recording, at.frames, sideBytes);
        (prepared ? v.openPrepared : v.openCopy).push_back(warm.seconds);
        v.sideRead.push_back(warm.sideSeconds);
        DropFromCache(v.files);
        const OpenResult cold = Open(*at.db, v.studyId, prepared, *at.recording, at.frames, sideBytes);
        (prepared ? v.coldPrepared : v.coldCopy).push_back(cold.seconds);
        ok = ok && warm.ok && cold.ok;
        if (verbose)
            std::printf("round %d, %s, %s: warm %.3f s, cold %.3f s\n", round, name,
                        prepared ? "sampler's block" : "GetRTBlock", warm.seconds, cold.seconds);
    }
    return ok;
}

// The median of the rounds' differences between the variants: what the side data cost in them.
double MedianDifference(const std::vector<double>& with, const std::vector<double>& without)
{
    std::vector<double> differences;
    for (std::size_t i = 0; i < std::min(with.size(), without.size()); ++i)
        differences.push_back(with[i] - without[i]);
    return Median(differences);
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program does.
    zave::memory::KeepFreedBlocks();
    int runs = 5;
    int minutes = 60;
    bool postgres = false;
    bool withSide = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--minutes" && i + 1 < argc)
            minutes = std::max(kStageMinutes, std::atoi(argv[++i]) / kStageMinutes * kStageMinutes);
        else if (arg == "--drop-caches")
            dropCaches = true;
        else if (arg == "--verbose")
            verbose = true;
        else if (arg == "--no-side")
            withSide = false;
        else if (arg == "--postgres")
            postgres = true;
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--minutes M] [--drop-caches] [--no-side] [--postgres] [--verbose]\n",
                         argv[0]);
            return 2;
        }
    }
    QCoreApplication application(argc, argv);
    zave::testing::TempDataRoot root;
    const fs::path signalDir = root.path() / "signal";
    fs::create_directories(signalDir);
    {
        CRegKey key;
        key.Create(HKEY_LOCAL_MACHINE, kSettingsKey);
        key.SetStringValue("DataDir", (signalDir.string() + "/").c_str());
    }
    TBenchDatabase bench;
    if (const int status = bench.Open(root.path(), postgres))
        return status;
    CZaveDatabase& db = bench.db;

    const std::size_t frames = std::size_t(minutes) * 60000;
    const Recording recording(frames);
    const std::vector<TErgoEvent> events = Stages(minutes);
    // The study's patient: Open Study reads the study row with its patient's.
    int patient = 0;
    {
        QSqlQuery insert(db.Handle());
        if (!insert.exec(QStringLiteral("INSERT INTO Pacientes (nombre) VALUES ('Bench') RETURNING ID")) || !insert.next()) {
            std::fprintf(stderr, "the patient cannot be made\n");
            return 1;
        }
        patient = insert.value(0).toInt();
    }
    // The study without what it keeps beside its rows, and (unless --no-side) with it, in turn
    // within each round and each first in every other round, so that both meet the same machine.
    std::vector<Variant> variants(withSide ? 2 : 1);
    if (withSide) {
        variants[1].withSide = true;
        variants[1].side = SideData(frames);
    }
    const double sideBytes = withSide ? double(SideBytes(variants[1].side)) : 0.0;
    std::printf("A study of %d minutes: %zu frames, %.1f MB in the sampler's store, %zu stage files; %s; %s\n",
                minutes, frames, frames * 32 / 1e6, events.size(),
                withSide ? QStringLiteral("saved and opened without and with the %1 MB it keeps beside its rows")
                               .arg(sideBytes / 1e6, 0, 'f', 1).toStdString().c_str()
                         : "without what it keeps beside its rows",
                postgres ? "PostgreSQL" : "SQLite");

    const Setting at{&db, patient, frames, &recording, &events, root.path(),
                     root.path() / "large-book" / "working-copies.db", root.path() / "small-book" / "working-copies.db"};
    if (withSide && !FillBook(at.largeBook))
        return 1;
    References references;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        for (std::size_t i = 0; i < variants.size() && ok; ++i)
            ok = Round(at, variants[(i + std::size_t(run)) % variants.size()], run, references);
    }
    if (!ok) {
        std::printf("FAILED: a save failed, or an opened study did not hold what was saved\n");
        return 1;
    }

    const double bytes = double(Bytes(variants[0].files));
    const double write = Median(references.write), read = Median(references.read),
                 coldRead = Median(references.coldRead);
    std::printf("signal files: %.1f MB on disk; medians of %d rounds\n", bytes / 1e6, runs);
    std::printf("references: write+fsync of the same bytes %.3f s; read %.3f s; cold read %.3f s (%.0f MB/s)\n",
                write, read, coldRead, bytes / 1e6 / coldRead);
    std::printf("%-34s %9s %22s%s\n", "", "without", "against its reference",
                withSide ? "       with  with/without" : "");
    const auto line = [&](const char* name, std::vector<double> Variant::*figure, double reference) {
        const double without = Median(variants[0].*figure);
        std::printf("%-34s %7.3f s", name, without);
        if (reference > 0)
            std::printf(" %22.2f", without / reference);
        else
            std::printf(" %22s", "");
        if (withSide) {
            const double with = Median(variants[1].*figure);
            std::printf("    %7.3f s  %12.2f", with, with / without);
        }
        std::printf("\n");
    };
    line("save:", &Variant::save, write);
    line("save again, unchanged:", &Variant::saveAgain, write);
    line("first open after the save:", &Variant::first, 0);
    line("open warm, sampler's block:", &Variant::openPrepared, read);
    line("  the same, working copies in step:", &Variant::inStep, read);
    line("open warm, through GetRTBlock:", &Variant::openCopy, 0);
    line("open cold, sampler's block:", &Variant::coldPrepared, coldRead);
    line("open cold, through GetRTBlock:", &Variant::coldCopy, coldRead);
    if (withSide) {
        // What they cost: in the save, the median of the rounds' differences; in the open, their
        // own read, timed in it.
        const double saveCost = MedianDifference(variants[1].save, variants[0].save);
        const double againCost = MedianDifference(variants[1].saveAgain, variants[0].saveAgain);
        const double readCost = Median(variants[1].sideRead);
        const double inStepCost = Median(variants[1].sideInStep);
        std::printf("what it keeps beside its rows, %.1f MB: the save %.3f s more (%.0f MB/s); saved again "
                    "unchanged %.3f s more; read in the open warm %.3f s (%.0f MB/s), with its working copies "
                    "in step %.3f s\n",
                    sideBytes / 1e6, saveCost, saveCost > 0 ? sideBytes / 1e6 / saveCost : 0.0, againCost, readCost,
                    readCost > 0 ? sideBytes / 1e6 / readCost : 0.0, inStepCost);
    }
    if (withSide) {
        const double large = Median(variants[1].inStepLargeBook), small = Median(variants[1].inStepSmallBook);
        std::printf("book of 100,000 copies: open warm with the working copies in step %.4f s (its book %.4f s, a "
                    "file of %.1f MB), with only this study's lines in the book %.4f s (its book %.4f s): %.3f x\n",
                    large, Median(variants[1].largeBook), double(fs::file_size(at.largeBook)) / 1e6, small,
                    Median(variants[1].smallBook), large / small);
    }
    std::printf("cold: %s\n", dropCaches ? "the page cache dropped through /proc/sys/vm/drop_caches"
                                         : "the files' pages dropped with posix_fadvise(DONTNEED) after fdatasync");
    return 0;
}
