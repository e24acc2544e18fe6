// Writing a stage's signal file with its row, and loading a study's files back into the
// recording store.

#include "database/signal_files.h"

#include "database/pending_sql.h"
#include "database/save_steps.h"

#include <zave/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kChunkFrames = 10000;
const QString kUnableToOpen = QStringLiteral("Unable to open signal file");

// Only the two forms of name the program writes may come from a row: a name read from the
// database never reaches another folder.
bool IsSignalFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{8,10}|\d{4,10}-\d{4,10})$)"));
    return pattern.match(name).hasMatch();
}

struct ReadError {
    QString text;
};

// Reads a whole file that a row names, checked against what its length word says and, when
// the row recorded them, against the file's length and checksum.
class SignalFileReader {
public:
    explicit SignalFileReader(const fs::path& path) : m_in(path, std::ios::binary)
    {
        std::error_code ec;
        m_size = fs::file_size(path, ec);
        if (ec)
            m_size = 0;
    }
    bool IsOpen() const { return m_in.is_open(); }

    std::uint32_t ReadLength(const QString& name)
    {
        unsigned char bytes[4];
        Read(bytes, 4, name, QStringLiteral("The signal file %1 has no length word"));
        return signal_file::ReadLengthWord(bytes);
    }
    void Need(std::uint64_t bytes, const QString& name) const
    {
        if (m_size < 4 || m_size - 4 < bytes)
            throw ReadError{QStringLiteral("The signal file %1 is shorter than its length word says").arg(name)};
    }
    void Read(void* into, std::uint64_t bytes, const QString& name)
    {
        Read(into, bytes, name, QStringLiteral("The signal file %1 could not be read"));
    }
    // The file must be the one its row was written with: all of it read, and as long and with
    // the checksum the row recorded. Rows without a record are not checked.
    void Verify(const std::optional<signal_file::Check>& recorded, const QString& name) const
    {
        if (!recorded)
            return;
        if (std::uint64_t(recorded->length) != m_size || m_read.length != recorded->length ||
            m_read.crc != recorded->crc)
            throw ReadError{QStringLiteral("The signal file %1 is not the file its record names").arg(name)};
    }

private:
    void Read(void* into, std::uint64_t bytes, const QString& name, const QString& failure)
    {
        if (!m_in.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes)))
            throw ReadError{failure.arg(name)};
        m_read.crc = signal_file::Crc32(into, bytes, m_read.crc);
        m_read.length += static_cast<std::int64_t>(bytes);
    }

    std::ifstream m_in;
    std::uintmax_t m_size = 0;
    signal_file::Check m_read;
};

// The length and checksum each file of a study was recorded with, by name.
std::map<QString, signal_file::Check> RecordedChecks(CZaveDatabase& db, int studyId)
{
    std::map<QString, signal_file::Check> checks;
    const StatementResult rows = db.Execute(QStringLiteral("GetSignalFileChecks"), {studyId});
    for (const QVariantList& row : rows.rows) {
        if (row.size() < 3 || row[1].isNull() || row[2].isNull())
            continue;
        checks[row[0].toString()] = {row[1].toLongLong(), static_cast<std::uint32_t>(row[2].toLongLong())};
    }
    return checks;
}

std::optional<signal_file::Check> CheckOf(const std::map<QString, signal_file::Check>& checks, const QString& name)
{
    const auto it = checks.find(name);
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
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd < 0)
            m_error = errno;
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        if (m_fd >= 0)
            Discard();
    }
    bool IsOpen() const { return m_fd >= 0; }
    int Error() const { return m_error; }

    bool Write(const std::string& bytes)
    {
        const char* p = bytes.data();
        std::size_t left = bytes.size();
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
        m_check.crc = signal_file::Crc32(bytes.data(), bytes.size(), m_check.crc);
        m_check.length += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    // The file whole on the disk and closed.
    bool Finish()
    {
        if (::fsync(m_fd) != 0) {
            m_error = errno;
            return false;
        }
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
    return m.hasMatch() ? m.captured(0).trimmed().toInt() : 0;
}

}  // namespace

QString SignalFileName(int fileNumber)
{
    return QString::asprintf("%08d", fileNumber);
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
                                          signal_file::Check& check, QString* error, bool* cannotCreate)
{
    if (cannotCreate)
        *cannotCreate = false;
    const QString name = SignalFileName(fileNumber);
    const fs::path path = SignalFilePath(ReadDataDirSetting(), name);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    NewFile file(path);
    if (!file.IsOpen()) {
        if (cannotCreate)
            *cannotCreate = true;
        if (error)
            *error = QStringLiteral("The signal file %1 cannot be created: %2")
                         .arg(QString::fromStdString(path.string()), ErrnoText(file.Error()));
        return FALSE;
    }
    zave::database::SaveStep();

    const int frames = stage.m_nEndFrame > stage.m_nFirstFrame ? stage.m_nEndFrame - stage.m_nFirstFrame : 0;
    std::string bytes;
    signal_file::AppendLengthWord(bytes, static_cast<std::uint32_t>(frames) * kFrameBytes);
    std::vector<std::int16_t> buffer;
    const int chunks = frames / kChunkFrames;
    for (int i = 0; i <= chunks; ++i) {
        const int start = stage.m_nFirstFrame + i * kChunkFrames;
        const int count = i == chunks ? stage.m_nEndFrame - start : kChunkFrames;
        if (count > 0) {
            buffer.assign(static_cast<std::size_t>(count) * kWordsPerFrame, 0);
            const HRESULT hr = sampler ? sampler->GetRTBlock(static_cast<UINT>(start) * kWordsPerFrame, buffer.data(),
                                                             static_cast<UINT>(count) * kWordsPerFrame)
                                       : -1;
            if (hr < 0) {
                file.Discard();
                if (error)
                    *error = QStringLiteral("The signal file %1 could not be written: the recording has no frames %2 to %3")
                                 .arg(name)
                                 .arg(start)
                                 .arg(start + count - 1);
                return FALSE;
            }
            signal_file::Frame frame;
            for (int f = 0; f < count; ++f) {
                std::memcpy(frame.data(), buffer.data() + static_cast<std::size_t>(f) * kWordsPerFrame, sizeof(frame));
                signal_file::AppendCompactFrame(bytes, frame);
            }
        }
        if (bytes.empty())
            continue;
        if (!file.Write(bytes)) {
            file.Discard();
            if (error)
                *error = QStringLiteral("The signal file %1 could not be written: %2")
                             .arg(QString::fromStdString(path.string()), ErrnoText(file.Error()));
            return FALSE;
        }
        bytes.clear();
        zave::database::SaveStep();
    }
    if (!file.Finish()) {
        file.Discard();
        if (error)
            *error = QStringLiteral("The signal file %1 could not be written to the disk: %2")
                         .arg(QString::fromStdString(path.string()), ErrnoText(file.Error()));
        return FALSE;
    }
    check = file.GetCheck();
    zave::database::SaveStep();
    return TRUE;
}

BOOL CDB_DataEstudios::RecordSignalRow(int stageKey, int studyId, const QString& name,
                                       const signal_file::Check& check, int mode)
{
    m_EstudioID = studyId;
    m_EtapaID = stageKey;
    m_DataPath = name;
    const QString statement = QStringLiteral("RecordCheckedSignalFile");
    const PendingValue length{static_cast<int>(check.length), {}};
    const PendingValue crc{static_cast<int>(check.crc), {}};
    switch (mode) {
    case 0: {
        const QVariantList values = {m_EstudioID, m_DataPath, m_EtapaID, length.value, crc.value};
        try {
            m_pDatabase->Execute(statement, values);
        } catch (const CDBException& e) {
            ReportDatabaseError(QStringLiteral("The signal file's row waits for the next start: ") + e.m_strError,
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
    fs::remove(path, ec);
    signal_file::Check check;
    QString error;
    bool cannotCreate = false;
    if (!WriteNewSignalFile(stage, fileNumber, sampler, check, &error, &cannotCreate)) {
        if (cannotCreate)
            ReportDatabaseError(kUnableToOpen, QString::fromStdString(path.string()));
        zave::log::Error(error.toStdString());
        return FALSE;
    }
    return RecordSignalRow(stageKey, stage.m_nStudyId, name, check, mode);
}

BOOL CDB_DataEstudios::HandOver(TStudyData& study, std::vector<std::int16_t>&& block, std::uint64_t bytes,
                                ISamplerBlocks* sampler)
{
    study.m_SignalBlock = std::move(block);
    study.m_nSignalBlockSize = static_cast<int>(bytes);
    if (sampler &&
        sampler->GetRTBlock(kLoadSavedFrames, study.m_SignalBlock.data(), static_cast<UINT>(bytes)) < 0) {
        zave::log::Error("the recording store refused the study's frames");
        return FALSE;
    }
    return TRUE;
}

BOOL CDB_DataEstudios::ReadSignalFile(int studyId, TStudyData& study, ISamplerBlocks* sampler)
{
    try {
        Close();
        Open(QStringLiteral("{call GetSignalData2(?)}"), {studyId});
        if (IsEOF()) {
            Close();
            return FALSE;
        }
        const fs::path path = SignalFilePath(ReadDataDirSetting(), m_DataPath);
        SignalFileReader in(path);
        if (!IsSignalFileName(m_DataPath) || !in.IsOpen()) {
            ReportDatabaseError(kUnableToOpen, QString::fromStdString(path.string()));
            Close();
            return FALSE;
        }
        m_nLength = in.ReadLength(m_DataPath);
        in.Need(m_nLength, m_DataPath);
        std::vector<std::int16_t> block((static_cast<std::size_t>(m_nLength) + 1) / 2, 0);
        in.Read(block.data(), m_nLength, m_DataPath);
        in.Verify(CheckOf(RecordedChecks(*m_pDatabase, studyId), m_DataPath), m_DataPath);
        const BOOL handed = HandOver(study, std::move(block), m_nLength, sampler);
        Close();
        return handed;
    } catch (const CDBException& e) {
        ReportDatabaseError(e.m_strError, e.m_strStatement);
    } catch (const ReadError& e) {
        ReportDatabaseError(e.text);
    } catch (const std::bad_alloc&) {
        ReportDatabaseError(QStringLiteral("Not enough memory for the study's signal"));
    }
    Close();
    return FALSE;
}

BOOL CDB_DataEstudios::ReadStageFiles(int studyId, TStudyData& study, ISamplerBlocks* sampler)
{
    if (study.m_nSaveFormat == 1 && study.m_nTimeSaved == 30000) {
        ReadFullStageFiles(studyId, study, sampler);
        return TRUE;
    }
    return ReadStageFilesOf(studyId, study, sampler, true);
}

BOOL CDB_DataEstudios::ReadFullStageFiles(int studyId, TStudyData& study, ISamplerBlocks* sampler)
{
    return ReadStageFilesOf(studyId, study, sampler, false);
}

BOOL CDB_DataEstudios::ReadStageFilesOf(int studyId, TStudyData& study, ISamplerBlocks* sampler, bool compact)
{
    try {
        Close();
        Open(QStringLiteral("{call GetSignalData2(?)}"), {studyId});
        study.m_FramesPerFile.clear();
        study.m_FirstFrames.assign(1, 0);
        if (IsEOF()) {
            Close();
            return FALSE;
        }
        study.m_nBaseFileNumber = LeadingNumber(m_DataPath);
        const QString dataDir = ReadDataDirSetting();
        const std::map<QString, signal_file::Check> checks = RecordedChecks(*m_pDatabase, studyId);
        std::vector<std::int16_t> block;
        std::uint64_t total = 0;  // bytes of full frames in the block
        for (; !IsEOF(); MoveNext()) {
            const fs::path path = SignalFilePath(dataDir, m_DataPath);
            SignalFileReader in(path);
            if (!IsSignalFileName(m_DataPath) || !in.IsOpen()) {
                ReportDatabaseError(kUnableToOpen, QString::fromStdString(path.string()));
                Close();
                return FALSE;
            }
            m_nLength = in.ReadLength(m_DataPath);
            const std::uint32_t frames = m_nLength / kFrameBytes;
            const std::uint64_t added = compact ? std::uint64_t(frames) * kFrameBytes : m_nLength;
            const std::uint64_t stored = compact ? std::uint64_t(frames) * signal_file::kCompactFrameBytes : m_nLength;
            in.Need(stored, m_DataPath);
            if (total + added > 0xFFFFFFF0u || study.m_FirstFrames.back() + std::int64_t(frames) > INT32_MAX)
                throw ReadError{QStringLiteral("The study's signal is too long to load")};
            if (compact) {
                std::vector<unsigned char> bytes(stored);
                in.Read(bytes.data(), stored, m_DataPath);
                block.resize(static_cast<std::size_t>((total + added) / 2));
                std::int16_t* out = block.data() + total / 2;
                for (std::uint32_t f = 0; f < frames; ++f) {
                    const signal_file::Frame frame =
                        signal_file::RebuildCompactFrame(bytes.data() + std::size_t(f) * signal_file::kCompactFrameBytes);
                    std::memcpy(out + std::size_t(f) * kWordsPerFrame, frame.data(), sizeof(frame));
                }
            } else {
                // Each file's bytes follow those of the file before, whatever their length.
                std::vector<unsigned char> bytes(m_nLength);
                in.Read(bytes.data(), m_nLength, m_DataPath);
                block.resize(static_cast<std::size_t>((total + added + 1) / 2), 0);
                std::memcpy(reinterpret_cast<unsigned char*>(block.data()) + total, bytes.data(), m_nLength);
            }
            in.Verify(CheckOf(checks, m_DataPath), m_DataPath);
            total += added;
            study.m_FramesPerFile.push_back(static_cast<int>(frames));
            study.m_FirstFrames.push_back(study.m_FirstFrames.back() + static_cast<int>(frames));
        }
        const BOOL handed = HandOver(study, std::move(block), total, sampler);
        Close();
        return handed;
    } catch (const CDBException& e) {
        ReportDatabaseError(e.m_strError, e.m_strStatement);
    } catch (const ReadError& e) {
        ReportDatabaseError(e.text);
    } catch (const std::bad_alloc&) {
        ReportDatabaseError(QStringLiteral("Not enough memory for the study's signal"));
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

int CDB_DataEstudios::FindStageOfFile(int fileNumber, int studyId)
{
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
