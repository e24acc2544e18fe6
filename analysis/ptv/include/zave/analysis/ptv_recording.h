#pragma once
// PtvRecording: the study's late-potential recording and its hand-over to the external
// programs. START PTV marks where the recording starts; STOP PTV writes the recorded X, Y and
// Z leads to ECG.DAT in the recording's folder; PROCESS leaves the study's identity for the
// analysis program in that program's settings, writes "Header.xml" beside the signal and
// starts the analysis program; ELECTRODE starts the electrode-placement program.
//
// The study document owns one PtvRecording and forwards its operations of the same names to
// it; the view's four command handlers forward to OnPtvStart ... OnPtvElectrode. Everything
// runs on the main thread, except IsPtvRecording, which the sampler's worker thread reads, and
// the watch of the analysis program, which tells the document on the main thread when the
// program has ended (LatePotentialsAnalysed) as long as the recording still stands.
//
// Folders: "../Db/DataDir/Ptv/" (relative to the program's working folder) and the study's
// database id as "%08d". A study that has no id yet (not saved) exports into a folder of its
// own, "new-N" beside them; the study takes that folder with it when it is saved, so a
// recording exported during the scan is where the analysis program looks after the save. A
// study that gives way before it is saved (another opened, a new one begun, the program closed)
// leaves its folder where it is, and no study takes it. PROCESS runs on what the folder of the
// study's id holds, the working copy of what the database keeps for the study, and on nothing
// else: without a recording there it says so and starts nothing.
//
// External programs: each is started by an absolute path, the setting PtvProgram or
// ElectrodeProgram of the General key, or the program's own folder with the program's name
// when the setting is empty. A program that is missing or cannot be run is reported with its
// path, and the command then does nothing at all.
//
// ECG.DAT: no header; 6 bytes a frame, X, Y, Z (frame words 12, 13, 14), each the stored word
// w as (2 * w - 2000) in 16 bits, low byte first.

#include "zave/analysis/ptv_ctrl_xml.h"

#include "zave/wintypes.h"
#include "zave/com/com_ptr.h"
#include "zave/sampler.h"

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zave::analysis {

// What is about to go into a study's late-potential folder: a recording (STOP PTV's, or one
// exported before the study's first save moving in), or the analysis, which runs on what the
// folder holds.
enum class PtvFolderUse { Recording, Analysis };

// What the late-potential commands need of the study document.
class PtvRecordingDocument {
public:
    // The acquisition clock: frames recorded so far (ms).
    virtual UINT GetCurrentTime() = 0;
    virtual BOOL IsScanning() = 0;
    // The frame of the last R wave; for a study opened from the database, its frame count.
    virtual UINT GetLastRWave() = 0;
    // The review position in frames.
    virtual UINT GetCurrentPosition() = 0;
    // The sampler holding the recording, or an empty pointer.
    virtual zave::com::ComPtr<ISampler> GetSampler() = 0;
    // The study's database id (-1 before it is saved or opened).
    virtual int GetStudyId() = 0;
    // The study was opened from the database.
    virtual BYTE IsStoredStudy() = 0;
    // The study recorded in this run has ended.
    virtual BYTE IsStudyEnded() = 0;
    // Switches both screens to the first lead protocol whose identifier is not zero.
    virtual void ApplyFirstLeadProtocol() = 0;
    // The loaded setting PtvLibrary (language of the analysis program).
    virtual int GetPtvLibrary() = 0;
    // The patient, institution and study values of the header file.
    virtual PtvHeaderValues GetPtvHeaderValues() = 0;
    // A message box with the text.
    virtual void ShowMessage(const std::string& text) = 0;
    // Makes the folder of the study's id its working copy before anything is written in it;
    // false (the user has been told why) when it cannot be, or when the analysis is not to run
    // on what it holds: nothing is written there then.
    virtual bool PrepareStudyFolder(const std::filesystem::path& folder, PtvFolderUse use) = 0;
    // The analysis program that PROCESS started for the study of this id has ended, or STOP PTV
    // wrote the recording into the folder of the study's id: what is in that study's folder can
    // be taken in. On the main thread; never after the recording has been destroyed.
    virtual void LatePotentialsAnalysed(int studyId) = 0;

protected:
    ~PtvRecordingDocument() = default;
};

class PtvRecording {
public:
    static constexpr const char* kFolder = "../Db/DataDir/Ptv/";
    static constexpr const char* kSignalFileName = "ECG.DAT";
    static constexpr const char* kHeaderFileName = "Header.xml";
    static constexpr const char* kAnalysisProgram = "Ptv.exe";
    static constexpr const char* kProgramKey = "Software\\VB and VBA Program Settings\\PTV\\General";
    static constexpr const char* kWaitForEndText = "Debe esperar que finalice el estudio";
    // The settings naming the external programs by their absolute paths.
    static constexpr const char* kAnalysisProgramSetting = "PtvProgram";
    static constexpr const char* kElectrodeProgramSetting = "ElectrodeProgram";
    // The prefix of the folder of a study that has no database id yet.
    static constexpr const char* kPendingFolderPrefix = "new-";
    static constexpr UINT kMaximumFrames = 600000;   // 10 minutes
    static constexpr UINT kShortestProcessed = 300000;  // a recording must be longer than 5 minutes
    static constexpr UINT kNoRecordingString = 2172;
    static constexpr UINT kElectrodeProgramString = 2612;
    static constexpr UINT kTooShortString = 2613;
    // The control bar's template, whose texts hold the commands' other messages.
    static constexpr UINT kBarTemplate = 338;

    explicit PtvRecording(PtvRecordingDocument& document);
    // An analysis program still running is left to run; its end is no longer told.
    ~PtvRecording();
    PtvRecording(const PtvRecording&) = delete;
    PtvRecording& operator=(const PtvRecording&) = delete;

    // A new document: no recording, start -1, no folder of its own yet.
    void OnNewDocument();
    // A study opened from the database: the flag from the study's kind, start 0. A kind that
    // says nothing of late potentials (none: this version saves every study as type 1) leaves
    // the flag as it was. A recording the study it replaces exported before any save is let
    // go: its folder stays on disk, and no study takes it.
    void OnStudyOpened(std::optional<bool> ptvStudy);
    // The study has been saved: a recording exported before it had its id moves into the id's
    // folder. A move that fails is reported; it is tried again at the next save or export.
    void OnStudySaved();

    // Read by the sampler's worker thread for every R wave.
    BYTE IsPtvRecording() const { return m_Recording.load() ? TRUE : FALSE; }
    int GetPtvStart() const { return m_Start; }

    void StartPtvRecording() { BeginPtvRecording(); }
    void BeginPtvRecording();
    void SavePtvRecording() { WritePtvSignalFile(); }
    // Writes the study's ECG.DAT; false (and a message) when there is nothing to write or it
    // cannot be written.
    bool WritePtvSignalFile();

    // The view's commands 33991 to 33994.
    void OnPtvStart();
    void OnPtvStop();
    void OnPtvProcess();
    void OnPtvElectrode();

    // The folder the study's recording goes into: its id's folder once it has one, else its
    // own pending folder (empty while none has been made).
    std::filesystem::path RecordingFolder() const;

    // "../Db/DataDir/Ptv/" and the study id as "%08d".
    static std::filesystem::path StudyFolder(int studyId);
    // The folder holds a recording the analysis can run on: an ECG.DAT of at least one frame.
    static bool HoldsRecording(const std::filesystem::path& folder);
    // What PROCESS says when the study's folder holds no recording to analyse.
    static std::string NoRecordingText(int studyId, const std::filesystem::path& folder);
    // PtvLibrary 0, 1, 2 -> "ESP", "ENG", "POR"; anything else "ESP".
    static const char* PtvLanguage(int ptvLibrary);
    // String 2612 reading "Electrode.exe" names that program; anything else "Electrodo.exe".
    static const char* ElectrodeProgram(const std::string& text);
    // The path the setting names, or the program's own folder and `name` when it is empty.
    static std::filesystem::path ProgramPath(const char* setting, const std::string& name);
    // An absolute path to an executable regular file.
    static bool IsRunnableProgram(const std::filesystem::path& program);
    // The records of ECG.DAT for stored 16-word frames.
    static std::string EncodeSignal(const std::vector<SHORT>& frames);

private:
    // The folder to export into, made when missing; empty (and reported) when it cannot be.
    std::filesystem::path PrepareFolder();
    // Moves the pending folder into the id's; false (reported) when it could not.
    bool AdoptPendingFolder(int studyId);
    // True when the program may be started; otherwise the user is told its path.
    bool CheckProgram(const std::filesystem::path& program);
    void Start(const std::filesystem::path& program);
    // Starts the analysis program for the study and has the document told when it ends.
    void StartAnalysis(const std::filesystem::path& program, int studyId);
    // A text of the bar's template with its "%s" replaced in order.
    static std::string Text(const char* name, const char* fallback, std::initializer_list<std::string> arguments = {});

    // What the watch of an analysis program reaches the recording through: cleared, under its
    // lock, when the recording is destroyed.
    struct Liveness {
        std::mutex lock;
        PtvRecording* recording;
    };

    PtvRecordingDocument& m_Document;
    std::shared_ptr<Liveness> m_Liveness;
    std::atomic<bool> m_Recording{false};
    int m_Start = -1;
    // The folder of a recording exported before the study had a database id.
    std::filesystem::path m_PendingFolder;
};

}  // namespace zave::analysis
