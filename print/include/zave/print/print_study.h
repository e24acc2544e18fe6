#pragma once
// The study as printing sees it, implemented by the study document and by tests' hand-made studies.
//
// User-interface thread only: printing runs inside command handlers and the print loop. While
// a scan runs the recording keeps growing on the sampler's thread; the pages read it only
// through GetFrameCount and ReadFrames, which copy it out.

#include "zave/core/print_format.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/print/print_job.h"

#include <QDate>
#include <QImage>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar::beatPoints {
class CBeatPoints;
}
class CErgoTendencies;

namespace zave::print {

// One display channel of the lead protocol the pages print.
struct PrintChannel {
    std::string input;   // the input name: the label of the cell
    int inputIndex = 0;  // 0 to 15: the word of each frame the cell draws
};

// The patient as the headers and footers print it.
struct PrintPatient {
    std::string firstName;
    std::string familyName;
    std::string nationality;
    std::string identity;  // the identity document number
    std::string address;
    std::string city;
    std::string state;
    std::string zipCode;
    std::string phone;
    std::string email;
    std::string sex;  // the sex text ("Male" or "Female" in the user's language)
    std::string profession;
    std::optional<QDate> birthDate;  // nothing when not known
    std::string insurance;
};

// The institutions table's row of the study's institution.
struct PrintInstitution {
    std::string name;
    std::string telephone;
    std::string fax;
    std::string email;
    std::string address;
};

// The sentences of the findings as the study's values compose them now.
struct ComposedSentences {
    std::vector<std::pair<std::string, std::string>> byKey;  // key, UTF-8 text
    std::string error;                                       // why none could be composed
};

class PrintStudy {
public:
    virtual ~PrintStudy() = default;

    // ---- the study's state ----
    // Opened from the database; Start Test has completed; acquisition runs.
    virtual bool IsStoredStudy() const = 0;
    virtual bool IsTestStarted() const = 0;
    virtual bool IsScanning() const = 0;
    // The test-complete flag: a started test stopped after more than 60 s, the acquisition's
    // maximum time reached, or a stored study opened.
    virtual bool IsTestComplete() const = 0;
    // A stored study opened without its signal (its signal files are not in this workstation's
    // data folder, or could not be read): its recording here is empty, so no page can draw its
    // ECG or the pictures of its beats.
    virtual bool IsOpenedWithoutSignal() const = 0;

    // ---- print formats, the print job and the settings values of printing ----
    // The two formats the document holds for the whole run; asked for at the moment a page is
    // drawn, so a changed format shows on the next page.
    virtual const CPrintFormat& GetNormalPrintFormat() const = 0;
    virtual const CPrintFormat& GetFlashPrintFormat() const = 0;

    virtual TPrintJobState& GetPrintJobState() = 0;

    // The registry values LastUsedConfigPrint and LastUsedProtocol of the settings key.
    virtual std::string GetLastUsedConfigPrint() const = 0;
    virtual void SetLastUsedConfigPrint(const std::string& name) = 0;
    virtual std::string GetLastUsedProtocol() const = 0;
    virtual void SetLastUsedProtocol(const std::string& name) = 0;

    // ---- positions and times (1 frame = 1 ms) ----
    // The review channel protocol's filter caption ("B-%sHz L:%s M:%s") at a sample.
    virtual std::string GetFilterCaption(unsigned int sample) const = 0;
    // Where the printed window starts: the displayed samples - 10000 (not below 0) in the
    // last-seconds print mode, else the current position.
    virtual unsigned int GetPrintStartSample() const = 0;
    // The study's date and time, nothing when it is not valid.
    virtual std::optional<std::tm> GetStudyDateTime() const = 0;
    // The current review position, a frame of the loaded recording.
    virtual unsigned int GetCurrentPosition() const = 0;
    // The frame count at the end of the last sweep.
    virtual unsigned int GetDisplayedSamples() const = 0;
    // Where the test's recording ends, in ms of its acquisition clock (while it runs, the frames
    // recorded so far).
    virtual unsigned int GetTestTime() const = 0;
    // How the study's save stores it, the print-window mode: 0 the whole recording, 1 the last
    // 10 s of each stage, 2 the last N s of each stage; and N. 0 for a recording not finished.
    virtual int GetSaveMode() const = 0;
    virtual int GetStoredSeconds() const = 0;
    // The same of the frames the document holds (ReadFrames): a study stored per stage holds its
    // stretches as it was read, whatever a later save stores.
    virtual int GetHeldSaveMode() const = 0;
    virtual int GetHeldStoredSeconds() const = 0;

    // ---- the recording ----
    // Frames stored in the sampler, and the frame count of an opened recording (0 for one
    // acquired in this session).
    virtual unsigned int GetFrameCount() const = 0;
    virtual unsigned int GetOpenedFrameCount() const = 0;
    // Copies frames [first, first + count) of 16 stored words each (lead value + 1024) into
    // `words`; returns how many frames were copied (none past the end of the recording).
    virtual unsigned int ReadFrames(unsigned int first, unsigned int count, SHORT* words) const = 0;
    // Channel n (0 to 15) of the monitoring lead protocol, which the formats' channel numbers
    // name; nothing when there is none. The late-potential leads that START PTV shows are never
    // printed: the channels the screens showed before them stand in.
    virtual std::optional<PrintChannel> GetPrintedChannel(int n) const = 0;
    // The measured beat nearest a time of the recording's clock, null when there is none. Its R
    // positions are on the same clock. Valid until the next call that changes the beat list.
    virtual const quenvar::beatPoints::CBeatPoints* GetBeatAt(unsigned int frame) const = 0;
    // The full-disclosure review: on or off, its lead (input index 0 to 15), its paper speed in
    // mm/s and gain in tenths (10 = 1.0 mV/cm), and the signal line thickness.
    virtual bool IsFullDisclosureReview() const = 0;
    virtual int GetFullDisclosureLead() const = 0;
    virtual void SetFullDisclosureLead(int lead) = 0;
    virtual int GetFullDisclosureSpeed() const = 0;
    virtual int GetFullDisclosureGain() const = 0;
    virtual int GetLineWidth() const = 0;

    // ---- the exercise test ----
    // The exercise events in time order.
    virtual const std::vector<TErgoEvent>& GetErgoEventArray() const = 0;
    // Copies, for each event i, the window start, beat step and interpretation of row i of the
    // 12-lead row table and the lead of row i of the beat and comparison row tables into event i.
    virtual void UpdateErgoEventsFromTables(const TStageTables& tables) = 0;
    // The study's exercise protocol name and the stage count of that protocol (the ramp
    // protocol built for the patient when the name is "Protocolo Rampa"); nothing when no
    // protocol of the list carries the name.
    virtual std::string GetErgoProtocolName() const = 0;
    virtual std::optional<int> GetProtocolStageCount() const = 0;
    // The preference PreferedMET: METs rather than oxygen uptake.
    virtual bool GetPreferedMET() const = 0;

    // ---- people and texts ----
    virtual std::optional<PrintPatient> GetPatientData() const = 0;
    // The weight as "%.1f" ("0.0" when not known) and the height as every message shows it, in
    // metres with two decimals ("1.70"; empty or "0" when not known).
    virtual std::string FormatWeight() const = 0;
    virtual std::string GetHeight() const = 0;
    virtual std::string GetOperator() const = 0;
    virtual std::string GetAttendantName() const = 0;
    virtual std::string GetReferringPhysician() const = 0;
    virtual std::string GetInterpretation() const = 0;
    virtual std::string GetMedication() const = 0;
    virtual std::string GetAditionalInfo() const = 0;
    virtual std::string GetInstitutionName() const = 0;
    // The institutions table's row whose name is the study's institution name.
    virtual std::optional<PrintInstitution> GetInstitutionRow() const = 0;

    // The study's findings file (nothing before the study has one) and the preference
    // LaudoFrasesSeparadas: the report prints each section as one paragraph.
    virtual std::optional<std::filesystem::path> GetFindingsFilePath() const = 0;
    virtual bool GetLaudoFrasesSeparadas() const = 0;
    // Before a print or preview plans its report pages: the findings file is brought in step with what the
    // database keeps, when the study keeps its findings there. Nothing is written to the database.
    virtual void RefreshFindings() {}
    // Before a print or preview plans its pages: the study's values are met with what the
    // database keeps (it may hold later ones, or lack those held here), and the user is told
    // before the paper where they differ. Nothing is written to the database.
    virtual void RefreshStudyValues() {}
    // Each sentence `findingsText` prints (key and UTF-8 text, none empty), composed from the study's values
    // now with what a person chose or typed, in this workstation's language whatever its print flags, so one
    // stored report prints the same sentences everywhere; the report prints them in place of the file's. None
    // where the file's own print as they are (findings the editor never saved); `error` says why none could be.
    virtual ComposedSentences ComposeFindingsSentences(std::string_view /*findingsText*/) { return {}; }

    // The picture the measurement dialog last rendered for printing.
    virtual QImage GetMeasurementPicture() const = 0;

    // ---- the stage table and the results pages ----
    // The study's description; the type of the test's load ("Treadmill", "Treadmill_Rampa" or
    // another device type); the preferences PreferedKM (km/h rather than mi/h) and PreferedW
    // (W rather than kgm/min).
    virtual std::string GetDescription() const = 0;
    virtual std::string GetLoadType() const = 0;
    virtual bool GetPreferedKM() const = 0;
    virtual bool GetPreferedW() const = 0;
    // The per-second trends of the beat analyser's current list of analysed beats, computed for
    // the page that asks (empty series when there are no beats).
    virtual std::shared_ptr<const CErgoTendencies> ComputePrintTendencies() const = 0;

    // ---- the measurement pictures of the stage pages ----
    // Has the measurement dialog render, unseen, screen 1 (measurements), 2 (table) or 3 (comparison) for the
    // lead (0 to 11) of the beat at a position of the stored data into GetMeasurementPicture; false when
    // there is no beat there or no picture was made.
    virtual bool PrintBeatMeasurements(int position, int screen, int lead) = 0;
    // Makes the beat at a position of the stored data the basal beat the comparison screen
    // shows; false when there is no beat there.
    virtual bool SetBasalBeat(int position) = 0;

    // A message about the print job for the user (a damaged logo, say); printing goes on.
    virtual void ShowPrintMessage(const std::string& text) = 0;
    // The document's own changed flag (the print menu left with changes).
    virtual void SetModifiedFlag() = 0;
    // A change of the user's to what the study's save stores (a stage's printed beat or lead).
    virtual void SetStudyChanged() = 0;
};

}  // namespace zave::print
