// Writing a stage's signal file with its row, and loading a study's files back into the
// recording store.

#include "zave/database/signal_files.h"

#include "zave/database/pending_sql.h"
#include "zave/database/save_steps.h"

#include "database_texts.h"
#include "signal_file_loader.h"

#include <zave/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;
using signal_file::ReadError;
using signal_file::StudySignalLoad;

namespace {

// Writes a stage's frames into a new numbered signal file and records the file, with its length
// and checksum, in the database, either at once or as pending SQL. Writing pulls frames from the
// sampler in chunks of kChunkFrames, appends each chunk to the file and keeps a running CRC.
// Loading takes the file names from the study's GetSignalData2 rows, then opens and checks every
// file against its recorded length and checksum, and only then reads them all into one block for
// the sampler. When a load fails, the study's rows and files are compared to tell a folder holding
// none of the study's files from a single missing or damaged file. Deleting removes the files
// named by rows, and RemoveSignalFiles keeps any file that some row still names.
constexpr int kChunkFrames = 10000;
const QString kUnableToOpen = QStringLiteral("Unable to open signal file");

// The length and checksum each file of a study was recorded with, by name.
std::map<QString, signal_file::Check> RecordedChecks(CZaveDatabase& db, int studyId)
{
    std::map<QString, signal_file::Check> checks;
    const StatementResult rows = db.Execute(QStringLiteral("GetSignalFileChecks"), {studyId});
    for (const QVariantList& row : rows.rows) {
        // A row whose length or checksum is null is skipped, so CheckOf later gives nullopt for
        // that file.
        if (row.size() < 3 || row[1].isNull() || row[2].isNull())
            continue;
        // RecordSignalRow stores the CRC as a signed int, so the value is cut back to 32 bits
        // here; a CRC of 0xFFFFFFFF stored as -1 comes back as 0xFFFFFFFF.
        checks[row[0].toString()] = {row[1].toLongLong(), static_cast<std::uint32_t>(row[2].toLongLong())};
    }
    return checks;
}

std::optional<signal_file::Check> CheckOf(const std::map<QString, signal_file::Check>& checks, const QString& name)
{
    const auto it = checks.find(name);
    // Nullopt means no usable check was recorded under that name.
    return it == checks.end() ? std::nullopt : std::optional<signal_file::Check>(it->second);
}

QString ErrnoText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// A signal file made under a name nothing has yet: written through, flushed to the disk, and
// removed again when it is discarded or left unfinished.
class NewFile {
public:
    explicit NewFile(const fs::path& path) : m_path(path)
    {
        // O_EXCL makes the open fail, with EEXIST, when anything already has the name, so an
        // existing file is never truncated; errno is kept for the caller's message.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd < 0)
            m_error = errno;
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        // A file that was neither finished nor released is closed and removed, so an early return
        // or exception leaves no partial file behind.
        if (m_fd >= 0)
            Discard();
    }
    bool IsOpen() const { return m_fd >= 0; }
    int Error() const { return m_error; }

    bool Write(const std::string& bytes)
    {
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        // Short writes are continued from where they stopped and EINTR is retried; a write of zero
        // bytes is taken as EIO so the loop cannot spin.
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                return false;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // The checksum is seeded with the CRC so far, so after all writes it covers the whole
        // file; it is only advanced once the whole buffer is on its way.
        m_check.crc = signal_file::Crc32(bytes.data(), bytes.size(), m_check.crc);
        m_check.length += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    // The file handed over still open, its writing to the disk started: the caller makes it
    // durable (fsync) and closes it, so that the disk writes it while the next file is made.
    int Release()
    {
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        // With m_fd at -1 the destructor no longer closes or removes the file; the descriptor now
        // belongs to the caller.
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // The file whole on the disk and closed.
    bool Finish()
    {
        // On failure the descriptor stays open, so a later Discard closes it and removes the file.
        if (::fsync(m_fd) != 0) {
            m_error = errno;
            return false;
        }
        // The descriptor is cleared before close because it is invalid afterwards whatever close
        // returns.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            m_error = errno;
            std::error_code ec;
            fs::remove(m_path, ec);
            return false;
        }
        return true;
    }
    void Discard()
    {
        // Safe to call twice: the second call finds no descriptor, and removing a path that is
        // gone only sets ec.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    const signal_file::Check& GetCheck() const { return m_check; }

private:
    fs::path m_path;
    int m_fd = -1;
    int m_error = 0;
    signal_file::Check m_check;
};

int LeadingNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral(R"(^\s*\d+)"));
    const auto m = digits.match(text);
    // Only digits at the start count: "00000017" and "00000017-00000020" both give 17, and text
    // with no leading digits gives 0.
    return m.hasMatch() ? m.captured(0).trimmed().toInt() : 0;
}

// Whether the file under `name` is another study's: not the file this study's row records, but
// byte for byte (length and checksum) the one the row of another study records under the same
// name. Workstations with data folders of their own number their files alike, so this folder
// may hold a file of its own under the name of another workstation's file.
bool IsAnotherStudysFile(CZaveDatabase& db, int studyId, const QString& name, const fs::path& path,
                         const std::optional<signal_file::Check>& own)
{
    std::vector<signal_file::Check> others;
    for (const QVariantList& row : db.Execute(QStringLiteral("GetSignalFileChecksOfName"), {name}).rows) {
        // Only other studies' rows with both values recorded are compared.
        if (row.size() >= 3 && row[0].toInt() != studyId && !row[1].isNull() && !row[2].isNull())
            others.push_back({row[1].toLongLong(), static_cast<std::uint32_t>(row[2].toLongLong())});
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // The file's size is compared first, so the whole file is read for a checksum only when some
    // other study recorded exactly that length.
    if (ec || std::none_of(others.begin(), others.end(), [size](const signal_file::Check& c) {
            return static_cast<std::uintmax_t>(c.length) == size;
        }))
        return false;
    const std::optional<signal_file::Check> content = signal_file::CheckOfFile(path);
    // A file that matches this study's own recorded check counts as its own, even if another study
    // recorded the same bytes; a file that cannot be read counts as no one else's.
    return content && content != own && std::find(others.begin(), others.end(), *content) != others.end();
}

// True when none of the files `names` name is this study's in the data folder: each is missing
// or another study's. A name that is not a signal file's, a file that cannot be looked at and a
// file that is neither its own row's nor another study's (a damaged one) are here; so is every
// file when the database cannot tell.
bool NoneOfItsFilesIsHere(CZaveDatabase& db, int studyId, const QString& dataDir, const std::vector<QString>& names,
                          const std::map<QString, signal_file::Check>& checks)
{
    try {
        for (const QString& name : names) {
            // An invalid name or a lookup error ends the scan with false, so the caller makes its
            // ordinary report about one file.
            if (!IsSignalFileName(name))
                return false;
            const fs::path path = SignalFilePath(dataDir, name);
            std::error_code ec;
            const bool there = fs::exists(path, ec);
            if (ec || (there && !IsAnotherStudysFile(db, studyId, name, path, CheckOf(checks, name))))
                return false;
        }
    } catch (const CDBException& e) {
        zave::log::Warning("the rows naming the signal files of study " + std::to_string(studyId) +
                           " cannot be read: " + e.m_strError.toStdString());
        return false;
    }
    // No names gives false, so a study whose rows were never read is not reported as a folder
    // without files.
    return !names.empty();
}

}  // namespace

namespace signal_file {

std::optional<Check> CheckOfFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    Check check;
    // The file is read in 1 MiB pieces; the last, partial read still counts through gcount even
    // though it sets eof.
    std::vector<char> piece(1 << 20);
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        const std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        check.crc = Crc32(piece.data(), std::size_t(n), check.crc);
        check.length += n;
    }
    // Only bad() means a read error; reaching the end of the file is the normal way out. An empty
    // file gives length 0 and the initial CRC.
    if (in.bad())
        return std::nullopt;
    return check;
}

}  // namespace signal_file

QString SignalFileName(int fileNumber)
{
    // Zero-padded to eight digits: 42 gives "00000042"; a negative number gives "-0000042", which
    // IsSignalFileName rejects.
    return QString::asprintf("%08d", fileNumber);
}

bool IsSignalFileName(const QString& name)
{
    // Eight to ten digits, or two runs of four to ten digits joined by one hyphen; names with
    // slashes, dots or other characters fail before they are joined to the data folder.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{8,10}|\d{4,10}-\d{4,10})$)"));
    return pattern.match(name).hasMatch();
}

CDB_DataEstudios::CDB_DataEstudios(CZaveDatabase* database) : CDB_BaseClass(database) {}

void CDB_DataEstudios::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Long(m_EstudioID);
    fx.Text(m_DataPath);
    fx.Long(m_EtapaID);
}

BOOL CDB_DataEstudios::WriteNewSignalFile(const TStageData& stage, int fileNumber, ISamplerBlocks* sampler,
                                          signal_file::Check& check, QString* error, bool* cannotCreate,
                                          int* openFile)
{
    // Outputs are reset first so every failure path leaves -1 and false in them unless set below.
    if (openFile)
        *openFile = -1;
    if (cannotCreate)
        *cannotCreate = false;
    const QString name = SignalFileName(fileNumber);
    const fs::path path = SignalFilePath(ReadDataDirSetting(), name);
    std::error_code ec;
    // A failure here is not reported on its own; it shows up as the open failure just after.
    fs::create_directories(path.parent_path(), ec);
    NewFile file(path);
    if (!file.IsOpen()) {
        if (cannotCreate)
            *cannotCreate = true;
        if (error)
            *error = dbtext::Text(dbtext::kSignalFileNotCreated, QString::fromStdString(path.string()),
                                  ErrnoText(file.Error()));
        return FALSE;
    }
    zave::database::SaveStep();

    // When the end frame is not past the first, frames is 0 and the file holds only the length
    // word.
    const int frames = stage.m_nEndFrame > stage.m_nFirstFrame ? stage.m_nEndFrame - stage.m_nFirstFrame : 0;
    std::string bytes;
    // The leading word holds the byte length of the frame data that follows, frames times
    // kFrameBytes, as a 32-bit value.
    signal_file::AppendLengthWord(bytes, static_cast<std::uint32_t>(frames) * kFrameBytes);
    std::vector<std::int16_t> buffer;
    // For 25000 frames chunks is 2 and the passes take 10000, 10000 and 5000 frames; for 20000
    // frames the third pass has count 0 and reads nothing.
    const int chunks = frames / kChunkFrames;
    for (int i = 0; i <= chunks; ++i) {
        const int start = stage.m_nFirstFrame + i * kChunkFrames;
        const int count = i == chunks ? stage.m_nEndFrame - start : kChunkFrames;
        if (count > 0) {
            // Filled whole by the sampler: grown once, never cleared again.
            if (buffer.size() < static_cast<std::size_t>(count) * kWordsPerFrame)
                buffer.resize(static_cast<std::size_t>(count) * kWordsPerFrame);
            // Offsets and counts are in words, frames times kWordsPerFrame; with no sampler the
            // call counts as a failure.
            const HRESULT hr = sampler ? sampler->GetRTBlock(static_cast<UINT>(start) * kWordsPerFrame, buffer.data(),
                                                             static_cast<UINT>(count) * kWordsPerFrame)
                                       : -1;
            if (hr < 0) {
                file.Discard();
                if (error)
                    *error = dbtext::Text(dbtext::kSignalFramesMissing, name, start, start + count - 1);
                return FALSE;
            }
            signal_file::AppendCompactFrames(bytes, buffer.data(), static_cast<std::size_t>(count));
        }
        // Empty only on a last pass with count 0, after the length word has already gone out with
        // an earlier chunk.
        if (bytes.empty())
            continue;
        if (!file.Write(bytes)) {
            file.Discard();
            if (error)
                *error = dbtext::Text(dbtext::kSignalFileNotWritten, QString::fromStdString(path.string()),
                                      ErrnoText(file.Error()));
            return FALSE;
        }
        // Cleared after each write so each pass holds only its own chunk; the first pass also
        // carries the length word.
        bytes.clear();
        zave::database::SaveStep();
    }
    // With openFile the check is taken before the descriptor is released unsynced; the caller must
    // fsync and close it.
    if (openFile) {
        check = file.GetCheck();
        *openFile = file.Release();
        zave::database::SaveStep();
        return TRUE;
    }
    // Finish already removed the file if close failed; Discard closes and removes it if fsync
    // failed. The error code from Finish is kept.
    if (!file.Finish()) {
        file.Discard();
        if (error)
            *error = dbtext::Text(dbtext::kSignalFileNotSynced, QString::fromStdString(path.string()),
                                  ErrnoText(file.Error()));
        return FALSE;
    }
    check = file.GetCheck();
    zave::database::SaveStep();
    return TRUE;
}

BOOL CDB_DataEstudios::RecordSignalRow(int stageKey, int studyId, const QString& name,
                                       const signal_file::Check& check, int mode)
{
    // The record's fields are set to the values the row carries.
    m_EstudioID = studyId;
    m_EtapaID = stageKey;
    m_DataPath = name;
    const QString statement = QStringLiteral("RecordCheckedSignalFile");
    // Length and CRC go in as int; a CRC above INT_MAX is stored negative and RecordedChecks
    // restores it.
    const PendingValue length{static_cast<int>(check.length), {}};
    const PendingValue crc{static_cast<int>(check.crc), {}};
    // Mode 0 writes the row now and, if that throws, queues the same values as pending SQL and
    // returns FALSE. Mode 1 queues with study and stage keys from PendingValue::StudyKey and
    // StageKey; any other mode queues with the given study id and PendingValue::StageKey.
    switch (mode) {
    case 0: {
        const QVariantList values = {m_EstudioID, m_DataPath, m_EtapaID, length.value, crc.value};
        try {
            m_pDatabase->Execute(statement, values);
        } catch (const CDBException& e) {
            ReportDatabaseError(dbtext::Text(dbtext::kSignalRowWaits, e.m_strError),
                                statement);
            AppendPendingSql(*m_pDatabase, PendingRecord::Entry(statement, values));
            return FALSE;
        }
        break;
    }
    case 1:
        AppendPendingSql(*m_pDatabase, PendingRecord::Entry(statement, {PendingValue::StudyKey(),
                                                                        PendingValue{m_DataPath, {}},
                                                                        PendingValue::StageKey(), length, crc}));
        break;
    default:
        AppendPendingSql(*m_pDatabase,
                         PendingRecord::Entry(statement, {PendingValue{m_EstudioID, {}}, PendingValue{m_DataPath, {}},
                                                          PendingValue::StageKey(), length, crc}));
        break;
    }
    return TRUE;
}

BOOL CDB_DataEstudios::WriteStageFile(int stageKey, const TStageData& stage, int mode, int fileNumber,
                                      ISamplerBlocks* sampler)
{
    const QString name = SignalFileName(fileNumber);
    const fs::path path = SignalFilePath(ReadDataDirSetting(), name);
    std::error_code ec;
    // NewFile refuses a name that exists, so any old file under this number is removed first; a
    // failed removal is not reported here.
    fs::remove(path, ec);
    signal_file::Check check;
    QString error;
    bool cannotCreate = false;
    if (!WriteNewSignalFile(stage, fileNumber, sampler, check, &error, &cannotCreate)) {
        // Only a file that could not be created is reported as an open error; every failure is
        // logged.
        if (cannotCreate)
            ReportDatabaseError(kUnableToOpen, QString::fromStdString(path.string()));
        zave::log::Error(error.toStdString());
        return FALSE;
    }
    return RecordSignalRow(stageKey, stage.m_nStudyId, name, check, mode);
}

BOOL CDB_DataEstudios::HandOver(TStudyData& study, StudySignalLoad& load, ISamplerBlocks* sampler)
{
    const std::uint64_t bytes = load.TotalBytes();
    // Straight into the sampler's own block when it offers one, else into the study record's.
    short* block = sampler && bytes > 0 ? sampler->SavedFramesBlock(static_cast<UINT>(bytes)) : nullptr;
    const bool samplersOwn = block != nullptr;
    try {
        if (!samplersOwn) {
            // The vector holds shorts, so the size is rounded up: 5 bytes take 3 shorts, and the
            // last one is zeroed so the byte the read leaves is 0.
            study.m_SignalBlock.resize(static_cast<std::size_t>((bytes + 1) / 2));
            if (bytes % 2 != 0)
                study.m_SignalBlock.back() = 0;
            block = study.m_SignalBlock.data();
        }
        // Progress goes to the sampler as bytes filled out of the total, starting at 0.
        if (sampler)
            sampler->SavedFramesRead(0, bytes);
        load.ReadInto(reinterpret_cast<unsigned char*>(block), [sampler, bytes](std::uint64_t filled) {
            if (sampler)
                sampler->SavedFramesRead(filled, bytes);
        });
    } catch (...) {
        if (samplersOwn)
            sampler->SavedFramesBlock(0);
        study.m_SignalBlock.clear();
        throw;
    }
    study.m_nSignalBlockSize = static_cast<int>(bytes);
    // The frames reach the recording store through GetRTBlock with kLoadSavedFrames; on refusal
    // only the sampler's block is given back, and the study record keeps its data and size.
    if (sampler && sampler->GetRTBlock(kLoadSavedFrames, block, static_cast<UINT>(bytes)) < 0) {
        if (samplersOwn)
            sampler->SavedFramesBlock(0);
        zave::log::Error("the recording store refused the study's frames");
        return FALSE;
    }
    return TRUE;
}

BOOL CDB_DataEstudios::ReadSignalFile(int studyId, TStudyData& study, ISamplerBlocks* sampler)
{
    return LoadSignal(studyId, study, sampler, SignalFiles::One);
}

BOOL CDB_DataEstudios::ReadStageFiles(int studyId, TStudyData& study, ISamplerBlocks* sampler)
{
    // Only save format 1 with m_nTimeSaved of exactly 30000 takes the full-stage path; every other
    // study loads compact stage files.
    if (study.m_nSaveFormat == 1 && study.m_nTimeSaved == 30000)
        return ReadFullStageFiles(studyId, study, sampler);
    return LoadSignal(studyId, study, sampler, SignalFiles::CompactStages);
}

BOOL CDB_DataEstudios::ReadFullStageFiles(int studyId, TStudyData& study, ISamplerBlocks* sampler)
{
    return LoadSignal(studyId, study, sampler, SignalFiles::FullStages);
}

BOOL CDB_DataEstudios::LoadSignal(int studyId, TStudyData& study, ISamplerBlocks* sampler, SignalFiles files)
{
    // Cleared so it only ever names a folder from this load.
    m_FolderWithoutFiles.clear();
    const bool stages = files != SignalFiles::One;
    // What tells a study none of whose files is here from one whose file is missing or damaged.
    QString dataDir;
    std::vector<QString> names;  // the files the rows name, in order (only the first for one file)
    std::map<QString, signal_file::Check> checks;
    // Captured by reference, so it sees names, dataDir and checks as filled when the failure
    // happens; a failure before any name is read leads to the plain report, since
    // NoneOfItsFilesIsHere gives false on no names.
    const auto tellUnread = [&](const QString& why, const QString& statement) {
        if (NoneOfItsFilesIsHere(*m_pDatabase, studyId, dataDir, names, checks)) {
            m_FolderWithoutFiles = SignalFilePath(dataDir, QString());
            ReportDatabaseError(dbtext::Text(dbtext::kSignalFilesNotInFolder,
                                             QString::fromStdString(m_FolderWithoutFiles.string())),
                                QString::fromStdString(SignalFilePath(dataDir, names.front()).string()));
        } else {
            ReportDatabaseError(why, statement);
        }
    };
    try {
        Close();
        Open(QStringLiteral("{call GetSignalData2(?)}"), {studyId});
        if (stages) {
            study.m_FramesPerFile.clear();
            // FirstFrames starts at 0 and gains a running total per file: files of 100 and 250
            // frames give FramesPerFile {100, 250} and FirstFrames {0, 100, 350}.
            study.m_FirstFrames.assign(1, 0);
        }
        // A study with no rows returns FALSE without any report.
        if (IsEOF()) {
            Close();
            return FALSE;
        }
        if (stages)
            study.m_nBaseFileNumber = LeadingNumber(m_DataPath);
        // All names are gathered before any file is opened; for one file only the first row's name
        // is taken.
        for (; !IsEOF(); MoveNext()) {
            names.push_back(m_DataPath);
            if (!stages)
                break;
        }
        dataDir = ReadDataDirSetting();
        checks = RecordedChecks(*m_pDatabase, studyId);
        // Every file is opened and checked first; then all are read into one block.
        StudySignalLoad load(files == SignalFiles::CompactStages);
        for (const QString& name : names) {
            const fs::path path = SignalFilePath(dataDir, name);
            // An invalid name and a file that fails to open or check are both reported through
            // tellUnread with the file's path.
            if (!IsSignalFileName(name) || !load.AddFile(path, name, CheckOf(checks, name))) {
                tellUnread(kUnableToOpen, QString::fromStdString(path.string()));
                Close();
                return FALSE;
            }
            m_nLength = load.LastLength();
            if (!stages)
                break;
            // Integer division: bytes beyond the last whole frame are not counted.
            const std::uint32_t frames = m_nLength / kFrameBytes;
            // The sum is done in 64 bits so it is compared before it can overflow; the ReadError
            // goes to tellUnread below.
            if (study.m_FirstFrames.back() + std::int64_t(frames) > INT32_MAX)
                throw ReadError{dbtext::Text(dbtext::kSignalTooLong)};
            study.m_FramesPerFile.push_back(static_cast<int>(frames));
            study.m_FirstFrames.push_back(study.m_FirstFrames.back() + static_cast<int>(frames));
        }
        const BOOL handed = HandOver(study, load, sampler);
        Close();
        return handed;
    } catch (const CDBException& e) {
        ReportDatabaseError(e.m_strError, e.m_strStatement);
    } catch (const ReadError& e) {
        tellUnread(e.text, QString());
    } catch (const std::bad_alloc&) {
        ReportDatabaseError(dbtext::Text(dbtext::kNoMemoryForSignal));
    }
    Close();
    return FALSE;
}

void CDB_DataEstudios::DeleteSignalFiles(int studyId)
{
    try {
        Close();
        Open(QStringLiteral("{call GetSignalData2(?)}"), {studyId});
        const QString dataDir = ReadDataDirSetting();
        // Each validly named file of the study is removed without asking whether other rows name
        // it; failed removals are ignored.
        for (; !IsEOF(); MoveNext()) {
            if (!IsSignalFileName(m_DataPath))
                continue;
            std::error_code ec;
            fs::remove(SignalFilePath(dataDir, m_DataPath), ec);
        }
    } catch (const CDBException& e) {
        zave::log::Warning("signal files of study " + std::to_string(studyId) + " not deleted: " +
                           e.m_strError.toStdString());
    }
    Close();
}

std::vector<QString> CDB_DataEstudios::RemoveSignalFiles(const std::vector<QString>& names,
                                                         const std::function<void()>& afterEach)
{
    // Collects "name: reason" for each file kept because of an error; files skipped for their name
    // or for being named by another row are not listed.
    std::vector<QString> stayed;
    const QString dataDir = ReadDataDirSetting();
    for (const QString& name : names) {
        if (!IsSignalFileName(name))
            continue;
        try {
            // A file another study's row still names stays.
            const StatementResult named = m_pDatabase->Execute(QStringLiteral("CountSignalFileRows"), {name});
            if (!named.rows.empty() && named.rows.front().value(0).toInt() > 0)
                continue;
        } catch (const CDBException& e) {
            zave::log::Warning("the signal file " + name.toStdString() + " stays: " + e.m_strError.toStdString());
            stayed.push_back(name + QStringLiteral(": ") + e.m_strError);
            continue;
        }
        std::error_code ec;
        // A file that is already gone gives no error, so it counts as removed.
        fs::remove(SignalFilePath(dataDir, name), ec);
        if (ec) {
            zave::log::Warning("the signal file " + name.toStdString() + " could not be removed: " + ec.message());
            stayed.push_back(name + QStringLiteral(": ") + QString::fromStdString(ec.message()));
        }
        // Called after each file that reached removal, whether or not the removal succeeded;
        // skipped names do not call it.
        if (afterEach)
            afterEach();
    }
    return stayed;
}

int CDB_DataEstudios::FindStageOfFile(int fileNumber, int studyId)
{
    // The first row whose name equals the padded file number gives its stage key; no match gives
    // -1. Database errors are not caught here.
    Close();
    const QString name = SignalFileName(fileNumber);
    Open(QStringLiteral("{call GetSignalData2(?)}"), {studyId});
    for (; !IsEOF(); MoveNext()) {
        if (m_DataPath == name) {
            const int key = m_EtapaID;
            Close();
            return key;
        }
    }
    Close();
    return -1;
}
