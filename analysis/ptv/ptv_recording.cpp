#include "zave/analysis/ptv_recording.h"

#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/docview/main_thread.h"
#include "zave/log.h"
#include "zave/paths.h"
#include "zave/process.h"
#include "zave/registry.h"
#include "zave/resources.h"

#include <climits>
#include <cstdio>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace zave::analysis {

namespace fs = std::filesystem;

namespace {

constexpr int kFrameWords = 16;
constexpr int kFirstVectorLead = 12;  // X, Y, Z are frame words 12, 13, 14

void CreateFolder(const fs::path& folder)
{
    // One level, as the analysis program expects its base folder to be there; a failure
    // (it exists, or its parent does not) shows when the file is written.
    std::error_code ignored;
    fs::create_directory(folder, ignored);
}

// A file or folder as a message names it: whole, as the user finds it, not from the program's
// working folder.
std::string Place(const fs::path& path)
{
    return paths::WholePath(path).string();
}

}  // namespace

PtvRecording::PtvRecording(PtvRecordingDocument& document)
    : m_Document(document), m_Liveness(std::make_shared<Liveness>())
{
    m_Liveness->recording = this;
}

PtvRecording::~PtvRecording()
{
    // Waits for a watch that is posting right now, so that none posts after this.
    std::lock_guard lock(m_Liveness->lock);
    m_Liveness->recording = nullptr;
}

std::string PtvRecording::Text(const char* name, const char* fallback, std::initializer_list<std::string> arguments)
{
    std::string text = resources::DialogText(kBarTemplate, name).value_or(fallback);
    std::size_t from = 0;
    for (const std::string& argument : arguments) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, argument);
        from = at + argument.size();
    }
    return text;
}

fs::path PtvRecording::StudyFolder(int studyId)
{
    char id[16];
    std::snprintf(id, sizeof id, "%08d", studyId);
    return fs::path(kFolder) / id;
}

bool PtvRecording::HoldsRecording(const fs::path& folder)
{
    std::error_code ec;
    const fs::path file = folder / kSignalFileName;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) >= 6 && !ec;
}

std::string PtvRecording::NoRecordingText(int studyId, const fs::path& folder)
{
    return Text("msg_no_recording",
                "There is no late-potential recording of study %s to analyse: %s is missing or empty. "
                "PROCESS started nothing and stored nothing; the database keeps the study as it was.",
                {std::to_string(studyId), Place(folder / kSignalFileName)});
}

const char* PtvRecording::PtvLanguage(int ptvLibrary)
{
    switch (ptvLibrary) {
    case 1: return "ENG";
    case 2: return "POR";
    default: return "ESP";
    }
}

const char* PtvRecording::ElectrodeProgram(const std::string& text)
{
    return text == "Electrode.exe" ? "Electrode.exe" : "Electrodo.exe";
}

std::string PtvRecording::EncodeSignal(const std::vector<SHORT>& frames)
{
    const std::size_t count = frames.size() / kFrameWords;
    std::string bytes(count * 6, '\0');
    for (std::size_t f = 0; f < count; ++f)
        for (int lead = 0; lead < 3; ++lead) {
            const int word = frames[f * kFrameWords + kFirstVectorLead + static_cast<std::size_t>(lead)];
            // Kept in 16 bits, as the analysis program reads it.
            const auto value = static_cast<std::uint16_t>(2 * word - 2000);
            bytes[f * 6 + static_cast<std::size_t>(lead) * 2] = static_cast<char>(value & 0xFF);
            bytes[f * 6 + static_cast<std::size_t>(lead) * 2 + 1] = static_cast<char>(value >> 8);
        }
    return bytes;
}

fs::path PtvRecording::ProgramPath(const char* setting, const std::string& name)
{
    std::string text;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, settings::kGeneralKey, KEY_READ) == ERROR_SUCCESS)
        key.QueryStringValue(setting, text);
    if (text.empty())
        return paths::ProgramDir() / name;
    // A Windows path of the settings lies under the data root, as every other one does.
    return paths::MapWindowsPath(text);
}

bool PtvRecording::IsRunnableProgram(const fs::path& program)
{
    struct stat info {};
    return program.is_absolute() && ::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(program.c_str(), X_OK) == 0;
}

bool PtvRecording::CheckProgram(const fs::path& program)
{
    if (IsRunnableProgram(program))
        return true;
    m_Document.ShowMessage(Text("msg_program_missing", "The program %s cannot be found or cannot be run.",
                                {program.string()}));
    return false;
}

void PtvRecording::Start(const fs::path& program)
{
    // Not waited for; a start that fails after the check is only logged.
    const auto result = process::StartProgram({program.string()});
    if (!result)
        log::Warning(result.error);
}

void PtvRecording::StartAnalysis(const fs::path& program, int studyId)
{
    // The watch holds only the liveness, never the recording: it posts only while the recording
    // stands, and the posted call looks again on the main thread, where the recording is
    // destroyed. The id is the one the program was started for, whatever the document holds
    // by the time it ends.
    const auto ended = [liveness = m_Liveness, studyId] {
        std::lock_guard lock(liveness->lock);
        if (!liveness->recording)
            return;
        docview::PostToMainThread([liveness, studyId] {
            PtvRecording* recording;
            {
                std::lock_guard lock(liveness->lock);
                recording = liveness->recording;
            }
            if (recording)
                recording->m_Document.LatePotentialsAnalysed(studyId);
        });
    };
    // Not waited for; a start that fails after the check is only logged.
    const auto result = process::StartProgramWatched({program.string()}, ended);
    if (!result)
        log::Warning(result.error);
}

void PtvRecording::OnNewDocument()
{
    m_Recording = false;
    m_Start = -1;
    // An export of a study that was never saved stays on disk; the new study gets its own.
    m_PendingFolder.clear();
}

void PtvRecording::OnStudyOpened(std::optional<bool> ptvStudy)
{
    if (ptvStudy)
        m_Recording = *ptvStudy;
    m_Start = 0;
    // The study's recording is the one of its id's folder; the recording of the study it
    // replaces was never saved and is no part of it.
    m_PendingFolder.clear();
}

void PtvRecording::OnStudySaved()
{
    if (const int id = m_Document.GetStudyId(); id > 0)
        AdoptPendingFolder(id);
}

fs::path PtvRecording::RecordingFolder() const
{
    const int id = m_Document.GetStudyId();
    return id > 0 ? StudyFolder(id) : m_PendingFolder;
}

bool PtvRecording::AdoptPendingFolder(int studyId)
{
    if (m_PendingFolder.empty())
        return true;
    std::error_code ec;
    if (!fs::exists(m_PendingFolder, ec)) {
        m_PendingFolder.clear();
        return true;
    }
    const fs::path target = StudyFolder(studyId);
    if (!m_Document.PrepareStudyFolder(target, PtvFolderUse::Recording))
        return false;
    if (!fs::exists(target, ec)) {
        fs::rename(m_PendingFolder, target, ec);
    } else {
        // The id's folder is there already (an earlier export after the save): the newer
        // files replace its own.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_PendingFolder, ec)) {
            fs::rename(entry.path(), target / entry.path().filename(), ec);
            if (ec)
                break;
        }
        if (!ec)
            fs::remove(m_PendingFolder, ec);
    }
    if (ec) {
        m_Document.ShowMessage(Text("msg_move_failed", "The late-potential recording could not be moved to %s: %s",
                                    {Place(target), ec.message()}));
        return false;
    }
    m_PendingFolder.clear();
    return true;
}

fs::path PtvRecording::PrepareFolder()
{
    const int id = m_Document.GetStudyId();
    if (id > 0) {
        const fs::path folder = StudyFolder(id);
        if (!AdoptPendingFolder(id) || !m_Document.PrepareStudyFolder(folder, PtvFolderUse::Recording))
            return {};
        CreateFolder(folder);
        return folder;
    }
    if (!m_PendingFolder.empty() && fs::is_directory(m_PendingFolder))
        return m_PendingFolder;
    // A name no other study (of this program or another one on the same data) holds:
    // creating the folder is what claims it.
    std::error_code ec;
    for (int n = 1; n < 100000; ++n) {
        const fs::path folder = fs::path(kFolder) / (kPendingFolderPrefix + std::to_string(n));
        if (fs::create_directory(folder, ec)) {
            m_PendingFolder = folder;
            return folder;
        }
        if (ec)
            break;
    }
    m_Document.ShowMessage(Text("msg_write_failed", "The late-potential file %s could not be written: %s",
                                {Place(fs::path(kFolder) / kSignalFileName),
                                 ec ? ec.message() : std::string("no folder is free")}));
    return {};
}

void PtvRecording::BeginPtvRecording()
{
    m_Document.ApplyFirstLeadProtocol();
    m_Start = static_cast<int>(m_Document.GetCurrentTime());
    m_Recording = true;
}

bool PtvRecording::WritePtvSignalFile()
{
    // Nothing is made for a recording that was never started.
    if (m_Start == -1) {
        m_Document.ShowMessage(FormatResourceString(kNoRecordingString));
        return false;
    }
    const fs::path folder = PrepareFolder();
    if (folder.empty())
        return false;
    const fs::path file = folder / kSignalFileName;

    const auto fail = [&](const std::string& why) {
        m_Document.ShowMessage(
            Text("msg_write_failed", "The late-potential file %s could not be written: %s", {Place(file), why}));
        return false;
    };

    // An earlier export that cannot be removed would be taken for this one.
    std::error_code removed;
    fs::remove(file, removed);
    if (removed) {
        m_Document.ShowMessage(Text("msg_delete_failed", "The earlier late-potential file %s could not be deleted: %s",
                                    {Place(file), removed.message()}));
        return false;
    }

    UINT end;
    if (m_Document.IsScanning()) {
        end = m_Document.GetCurrentTime();
    } else {
        m_Start = 0;
        end = m_Document.GetLastRWave();
    }

    // At most the last ten minutes, or the ten minutes from the review position when that
    // lies earlier. The length is compared, not end - 600000, which would wrap below zero
    // and export ten minutes of a shorter recording.
    UINT start = static_cast<UINT>(m_Start);
    UINT count = end > start ? end - start : 0;
    if (count > kMaximumFrames) {
        const UINT last = end - kMaximumFrames;
        const UINT position = m_Document.GetCurrentPosition();
        start = last > position ? position : last;
        count = kMaximumFrames;
        m_Start = static_cast<int>(start);
    }

    std::vector<SHORT> frames(std::size_t{count} * kFrameWords);
    if (count > 0) {
        const std::string unread = Text("msg_not_read", "the recording could not be read from the acquisition store");
        const auto sampler = m_Document.GetSampler();
        if (!sampler)
            return fail(unread);
        // A negative word index would hand the buffer to the sampler as saved data.
        const std::uint64_t index = std::uint64_t{start} * kFrameWords;
        if (index > static_cast<std::uint64_t>(INT_MAX))
            return fail(unread);
        const HRESULT hr = sampler->GetRTBlock(static_cast<INT>(index), frames.data(), count * kFrameWords);
        if (FAILED(hr))
            return fail(unread);
    }
    // Written whole under a temporary name and renamed over the file: never a stale tail.
    try {
        paths::WriteFileAtomically(file, EncodeSignal(frames));
    } catch (const std::system_error& error) {
        return fail(error.code().message());
    }
    // A study that has its id keeps the recording with it from now on; one without goes with
    // its first save.
    if (const int id = m_Document.GetStudyId(); id > 0 && folder == StudyFolder(id))
        m_Document.LatePotentialsAnalysed(id);
    return true;
}

void PtvRecording::OnPtvStart()
{
    if (!m_Document.IsStoredStudy())
        StartPtvRecording();
}

void PtvRecording::OnPtvStop()
{
    if (!m_Document.IsStoredStudy())
        SavePtvRecording();
}

void PtvRecording::OnPtvProcess()
{
    if (!m_Recording)
        return;

    const char* status;
    const UINT last = m_Document.GetLastRWave();
    if (m_Document.IsStoredStudy()) {
        status = "PROCESSED";
    } else {
        if (!m_Document.IsStudyEnded()) {
            m_Document.ShowMessage(Text("msg_wait_end", kWaitForEndText));
            return;
        }
        status = "NOTPROCESSED";
    }
    // The analysis program finds the study by its id: a study without one is saved first.
    const int id = m_Document.GetStudyId();
    if (last <= kShortestProcessed) {
        // A stored study without a late-potential recording is told so, whatever its length,
        // as a long one is; one that has a recording is too short for the analysis.
        if (id > 0) {
            const fs::path folder = StudyFolder(id);
            if (!AdoptPendingFolder(id) || !m_Document.PrepareStudyFolder(folder, PtvFolderUse::Analysis))
                return;
            if (!HoldsRecording(folder)) {
                m_Document.ShowMessage(NoRecordingText(id, folder));
                return;
            }
        }
        m_Document.ShowMessage(FormatResourceString(kTooShortString));
        return;
    }
    if (id <= 0) {
        m_Document.ShowMessage(
            Text("msg_save_first", "The study must be saved before its late-potential recording can be processed."));
        return;
    }
    const fs::path program = ProgramPath(kAnalysisProgramSetting, kAnalysisProgram);
    if (!CheckProgram(program) || !AdoptPendingFolder(id))
        return;
    // The analysis runs on the study's own recording, the working copy of its id's folder, and
    // on nothing else: without one, nothing is handed over, and nothing comes back to be stored.
    const fs::path folder = StudyFolder(id);
    if (!m_Document.PrepareStudyFolder(folder, PtvFolderUse::Analysis))
        return;
    if (!HoldsRecording(folder)) {
        m_Document.ShowMessage(NoRecordingText(id, folder));
        return;
    }

    CRegKey key;
    // The key belongs to the analysis program: opened, never created.
    if (key.Open(HKEY_CURRENT_USER, kProgramKey, KEY_ALL_ACCESS) == ERROR_SUCCESS) {
        key.SetStringValue("ParentApp", "Ecg");
        key.SetStringValue("PtvLanguage", PtvLanguage(m_Document.GetPtvLibrary()));
        key.SetStringValue("PtvPath", kFolder);
        key.SetStringValue("PtvStatus", status);
        key.SetDWORDValue("PtvId", static_cast<DWORD>(id));
        key.Close();
    }

    CPtvCtrlXml xml;
    if (!xml.WriteHeader((folder / kHeaderFileName).string(), m_Document.GetPtvHeaderValues()))
        log::Warning("the late-potential header " + (folder / kHeaderFileName).string() + " could not be written");

    StartAnalysis(program, id);
}

void PtvRecording::OnPtvElectrode()
{
    const fs::path program = ProgramPath(kElectrodeProgramSetting,
                                         ElectrodeProgram(FormatResourceString(kElectrodeProgramString)));
    if (CheckProgram(program))
        Start(program);
}

}  // namespace zave::analysis
