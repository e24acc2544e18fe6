#include "zave/analysis/ptv_recording.h"

#include "zave/core/helpers.h"
#include "zave/log.h"
#include "zave/paths.h"
#include "zave/process.h"
#include "zave/registry.h"

#include <climits>
#include <cstdio>
#include <system_error>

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

void Start(const char* program)
{
    const auto result = process::StartProgram({program});
    if (!result)
        log::Warning(result.error);
}

}  // namespace

fs::path PtvRecording::StudyFolder(int studyId)
{
    char id[16];
    std::snprintf(id, sizeof id, "%08d", studyId);
    return fs::path(kFolder) / id;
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

void PtvRecording::OnNewDocument()
{
    m_Recording = FALSE;
    m_Start = -1;
}

void PtvRecording::OnStudyOpened(BOOL ptvStudy)
{
    m_Recording = ptvStudy ? TRUE : FALSE;
    m_Start = 0;
}

void PtvRecording::BeginPtvRecording()
{
    m_Document.ApplyFirstLeadProtocol();
    m_Start = static_cast<int>(m_Document.GetCurrentTime());
    m_Recording = TRUE;
}

bool PtvRecording::WritePtvSignalFile()
{
    const fs::path folder = StudyFolder(m_Document.GetStudyId());
    const fs::path file = folder / kSignalFileName;
    CreateFolder(folder);

    if (m_Start == -1) {
        m_Document.ShowMessage(FormatResourceString(kNoRecordingString));
        return false;
    }
    std::error_code ignored;
    fs::remove(file, ignored);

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

    const auto fail = [&](const std::string& why) {
        m_Document.ShowMessage("The late-potential file " + file.string() + " could not be written: " + why);
        return false;
    };

    std::vector<SHORT> frames(std::size_t{count} * kFrameWords);
    if (count > 0) {
        const auto sampler = m_Document.GetSampler();
        if (!sampler)
            return fail("there is no recording.");
        // A negative word index would hand the buffer to the sampler as saved data.
        const std::uint64_t index = std::uint64_t{start} * kFrameWords;
        if (index > static_cast<std::uint64_t>(INT_MAX))
            return fail("the recording is too long.");
        const HRESULT hr = sampler->GetRTBlock(static_cast<INT>(index), frames.data(), count * kFrameWords);
        if (FAILED(hr))
            return fail("the recording could not be read.");
    }
    try {
        paths::WriteFileAtomically(file, EncodeSignal(frames));
    } catch (const std::system_error& error) {
        return fail(error.code().message() + ".");
    }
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
            m_Document.ShowMessage(kWaitForEndText);
            return;
        }
        status = "NOTPROCESSED";
    }
    if (last <= kShortestProcessed) {
        m_Document.ShowMessage(FormatResourceString(kTooShortString));
        return;
    }

    const int id = m_Document.GetStudyId();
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

    const fs::path folder = StudyFolder(id);
    CreateFolder(folder);
    CPtvCtrlXml xml;
    xml.WriteHeader((folder / kHeaderFileName).string(), m_Document.GetPtvHeaderValues());

    Start(kAnalysisProgram);
}

void PtvRecording::OnPtvElectrode()
{
    Start(ElectrodeProgram(FormatResourceString(kElectrodeProgramString)));
}

}  // namespace zave::analysis
