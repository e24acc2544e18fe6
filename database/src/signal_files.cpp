// Writing a stage's signal file with its row, and loading a study's files back into the
// recording store.

#include "database/signal_files.h"

#include "database/pending_sql.h"

#include "signal_file_loader.h"

#include <zave/log.h>

#include <QRegularExpression>

#include <cstring>
#include <fstream>
#include <new>

namespace fs = std::filesystem;
using signal_file::ReadError;
using signal_file::StudySignalLoad;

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

BOOL CDB_DataEstudios::WriteStageFile(int stageKey, const TStageData& stage, int mode, int fileNumber,
                                      ISamplerBlocks* sampler)
{
    m_EstudioID = stage.m_nStudyId;
    m_EtapaID = stageKey;
    const QString dataDir = ReadDataDirSetting();
    m_DataPath = SignalFileName(fileNumber);
    const fs::path path = SignalFilePath(dataDir, m_DataPath);

    std::error_code ec;
    fs::remove(path, ec);
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        ReportDatabaseError(kUnableToOpen, QString::fromStdString(path.string()));
        return FALSE;
    }

    const int frames = stage.m_nEndFrame > stage.m_nFirstFrame ? stage.m_nEndFrame - stage.m_nFirstFrame : 0;
    std::string bytes;
    signal_file::AppendLengthWord(bytes, static_cast<std::uint32_t>(frames) * kFrameBytes);
    std::vector<std::int16_t> buffer;
    const int chunks = frames / kChunkFrames;
    for (int i = 0; i <= chunks; ++i) {
        const int start = stage.m_nFirstFrame + i * kChunkFrames;
        const int count = i == chunks ? stage.m_nEndFrame - start : kChunkFrames;
        if (count <= 0)
            continue;
        buffer.assign(static_cast<std::size_t>(count) * kWordsPerFrame, 0);
        const HRESULT hr = sampler ? sampler->GetRTBlock(static_cast<UINT>(start) * kWordsPerFrame, buffer.data(),
                                                         static_cast<UINT>(count) * kWordsPerFrame)
                                   : -1;
        if (hr < 0) {
            zave::log::Error("signal file " + m_DataPath.toStdString() + ": the recording store gave no frames");
            return FALSE;
        }
        signal_file::Frame frame;
        for (int f = 0; f < count; ++f) {
            std::memcpy(frame.data(), buffer.data() + static_cast<std::size_t>(f) * kWordsPerFrame, sizeof(frame));
            signal_file::AppendCompactFrame(bytes, frame);
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.clear();
    }
    if (!bytes.empty())
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        zave::log::Error("signal file " + path.string() + " could not be written");
        return FALSE;
    }

    const QString statement = QStringLiteral("RecordSignalFile");
    switch (mode) {
    case 0:
        try {
            m_pDatabase->Execute(statement, {m_EstudioID, m_DataPath, m_EtapaID});
        } catch (const CDBException& e) {
            ReportDatabaseError(QStringLiteral("The signal file's row waits for the next start: ") + e.m_strError,
                                statement);
            AppendPendingSql(*m_pDatabase, PendingRecord::Entry(statement, {m_EstudioID, m_DataPath, m_EtapaID}));
            return FALSE;
        }
        break;
    case 1:
        AppendPendingSql(*m_pDatabase,
                         PendingRecord::Entry(statement, {PendingValue::StudyKey(), PendingValue{m_DataPath, {}},
                                                          PendingValue::StageKey()}));
        break;
    default:
        AppendPendingSql(*m_pDatabase,
                         PendingRecord::Entry(statement, {PendingValue{m_EstudioID, {}}, PendingValue{m_DataPath, {}},
                                                          PendingValue::StageKey()}));
        break;
    }
    return TRUE;
}

BOOL CDB_DataEstudios::HandOver(TStudyData& study, StudySignalLoad& load, ISamplerBlocks* sampler)
{
    const std::uint64_t bytes = load.TotalBytes();
    // Straight into the sampler's own block when it offers one, else into the study record's.
    short* block = sampler && bytes > 0 ? sampler->SavedFramesBlock(static_cast<UINT>(bytes)) : nullptr;
    const bool samplersOwn = block != nullptr;
    try {
        if (!samplersOwn) {
            study.m_SignalBlock.resize(static_cast<std::size_t>((bytes + 1) / 2));
            if (bytes % 2 != 0)
                study.m_SignalBlock.back() = 0;
            block = study.m_SignalBlock.data();
        }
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
    try {
        Close();
        Open(QStringLiteral("{call GetSignalData2(?)}"), {studyId});
        if (IsEOF()) {
            Close();
            return FALSE;
        }
        const fs::path path = SignalFilePath(ReadDataDirSetting(), m_DataPath);
        StudySignalLoad load(false);
        if (!IsSignalFileName(m_DataPath) || !load.AddFile(path, m_DataPath)) {
            ReportDatabaseError(kUnableToOpen, QString::fromStdString(path.string()));
            Close();
            return FALSE;
        }
        m_nLength = load.LastLength();
        const BOOL handed = HandOver(study, load, sampler);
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
        // Every file is opened and checked first; then all are read into one block.
        StudySignalLoad load(compact);
        for (; !IsEOF(); MoveNext()) {
            const fs::path path = SignalFilePath(dataDir, m_DataPath);
            if (!IsSignalFileName(m_DataPath) || !load.AddFile(path, m_DataPath)) {
                ReportDatabaseError(kUnableToOpen, QString::fromStdString(path.string()));
                Close();
                return FALSE;
            }
            m_nLength = load.LastLength();
            const std::uint32_t frames = m_nLength / kFrameBytes;
            if (study.m_FirstFrames.back() + std::int64_t(frames) > INT32_MAX)
                throw ReadError{QStringLiteral("The study's signal is too long to load")};
            study.m_FramesPerFile.push_back(static_cast<int>(frames));
            study.m_FirstFrames.push_back(study.m_FirstFrames.back() + static_cast<int>(frames));
        }
        const BOOL handed = HandOver(study, load, sampler);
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
