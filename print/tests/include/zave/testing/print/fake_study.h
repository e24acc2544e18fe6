#pragma once
// A hand-made study for the print tests: every answer is a field the test sets, the recording is
// a vector of frames and the beats a list the test fills. Reads and beat look-ups are recorded.

#include "zave/print/config_print.h"
#include "zave/print/print_study.h"

#include "zave/signal/beat_points.h"
#include "zave/analysis/ergo_tendencies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace zave::print::testing {

class FakeStudy : public PrintStudy {
public:
    bool stored = false;
    bool started = false;
    bool scanning = false;
    bool testComplete = false;
    bool withoutSignal = false;  // a stored study opened without its signal
    CPrintFormat normal;
    CPrintFormat flash;
    TPrintJobState job;
    std::string lastConfig;
    std::string lastProtocol;
    std::string filterCaption = "B-0.15Hz L:60 M:Off";
    unsigned int printStart = 0;
    std::optional<std::tm> studyDate;
    mutable unsigned int captionAskedAt = ~0u;
    unsigned int currentPosition = 0;
    unsigned int displayedSamples = 0;
    unsigned int testTime = 0;
    int saveMode = 0;
    int storedSeconds = 10;
    // How the frames held are laid out; by default as stored for a stored study, else whole.
    std::optional<int> heldMode;
    unsigned int openedFrames = 0;

    // The recording: 16 stored words a frame.
    std::vector<SHORT> words;
    mutable std::vector<std::pair<unsigned int, unsigned int>> reads;  // (first, count) asked
    // Beats by R; GetBeatAt answers the beat whose R lies within 400 frames of the frame asked.
    std::vector<quenvar::beatPoints::CBeatPoints> beats;
    mutable std::vector<unsigned int> beatsAskedAt;
    // What the document adds to a frame it holds to find its beat on the recording's clock (a
    // study stored per stage), for the measurement pictures.
    long long beatTimeOffset = 0;

    std::map<int, PrintChannel> channels;
    bool fullDisclosure = false;
    int fullDisclosureLead = 1;
    int fullDisclosureSpeed = 10;
    int fullDisclosureGain = 10;
    int lineWidth = 0;

    std::vector<TErgoEvent> events;
    int tablesHandedToEvents = 0;
    std::string protocolName = "Bruce";
    std::optional<int> protocolStages = 7;
    bool preferedMET = true;

    std::optional<PrintPatient> patient;
    std::string weight = "0.0";
    std::string height = "0";
    std::string operatorName, attendant, referring, interpretation, medication, additionalInfo;
    std::string institutionName = "Clinica Central";
    std::optional<PrintInstitution> institution;
    QImage picture;
    std::vector<std::string> messages;

    FakeStudy()
    {
        // The standard order of the twelve leads, then X, Y, Z and a spare input.
        const char* names[16] = {"D1", "D2", "D3", "aVR", "aVL", "aVF", "V1", "V2",
                                 "V3", "V4", "V5", "V6", "X",   "Y",   "Z",   "-"};
        for (int n = 0; n < 16; ++n)
            channels[n] = PrintChannel{names[n], n};
    }

    // A recording of `frames` frames whose every lead holds `value` microvolts.
    void Record(unsigned int frames, int value = 0)
    {
        words.assign(static_cast<size_t>(frames) * 16, static_cast<SHORT>(1024 + value));
    }
    void AddBeat(DWORD r, DWORD previousR) { beats.emplace_back(r, previousR, r + (r - previousR)); }

    bool IsStoredStudy() const override { return stored; }
    bool IsTestStarted() const override { return started; }
    bool IsScanning() const override { return scanning; }
    bool IsTestComplete() const override { return testComplete; }
    bool IsOpenedWithoutSignal() const override { return withoutSignal; }
    const CPrintFormat& GetNormalPrintFormat() const override { return normal; }
    const CPrintFormat& GetFlashPrintFormat() const override { return flash; }
    TPrintJobState& GetPrintJobState() override { return job; }
    std::string GetLastUsedConfigPrint() const override { return lastConfig; }
    void SetLastUsedConfigPrint(const std::string& name) override { lastConfig = name; }
    std::string GetLastUsedProtocol() const override { return lastProtocol; }
    void SetLastUsedProtocol(const std::string& name) override { lastProtocol = name; }
    std::string GetFilterCaption(unsigned int sample) const override
    {
        captionAskedAt = sample;
        return filterCaption;
    }
    unsigned int GetPrintStartSample() const override { return printStart; }
    std::optional<std::tm> GetStudyDateTime() const override { return studyDate; }
    unsigned int GetCurrentPosition() const override { return currentPosition; }
    unsigned int GetDisplayedSamples() const override { return displayedSamples; }
    unsigned int GetTestTime() const override { return testTime; }
    int GetSaveMode() const override { return saveMode; }
    int GetStoredSeconds() const override { return storedSeconds; }
    int GetHeldSaveMode() const override { return heldMode.value_or(stored ? saveMode : 0); }
    int GetHeldStoredSeconds() const override { return storedSeconds; }
    unsigned int GetFrameCount() const override { return static_cast<unsigned int>(words.size() / 16); }
    unsigned int GetOpenedFrameCount() const override { return openedFrames; }
    unsigned int ReadFrames(unsigned int first, unsigned int count, SHORT* out) const override
    {
        reads.emplace_back(first, count);
        const unsigned int frames = GetFrameCount();
        if (first >= frames)
            return 0;
        const unsigned int n = std::min(count, frames - first);
        std::memcpy(out, words.data() + static_cast<size_t>(first) * 16, static_cast<size_t>(n) * 16 * sizeof(SHORT));
        return n;
    }
    std::optional<PrintChannel> GetPrintedChannel(int n) const override
    {
        const auto it = channels.find(n);
        return it == channels.end() ? std::nullopt : std::optional<PrintChannel>(it->second);
    }
    const quenvar::beatPoints::CBeatPoints* GetBeatAt(unsigned int frame) const override
    {
        beatsAskedAt.push_back(frame);
        for (const auto& beat : beats)
            if (std::llabs(static_cast<long long>(beat.GetR()) - frame) <= 400)
                return &beat;
        return nullptr;
    }
    bool IsFullDisclosureReview() const override { return fullDisclosure; }
    int GetFullDisclosureLead() const override { return fullDisclosureLead; }
    void SetFullDisclosureLead(int lead) override { fullDisclosureLead = lead; }
    int GetFullDisclosureSpeed() const override { return fullDisclosureSpeed; }
    int GetFullDisclosureGain() const override { return fullDisclosureGain; }
    int GetLineWidth() const override { return lineWidth; }
    const std::vector<TErgoEvent>& GetErgoEventArray() const override { return events; }
    void UpdateErgoEventsFromTables(const TStageTables& tables) override
    {
        ++tablesHandedToEvents;
        for (size_t i = 0; i < events.size(); ++i) {
            if (i < tables.EcgRows.size()) {
                events[i].printTime = tables.EcgRows[i].WindowStart;
                events[i].printPercentage = tables.EcgRows[i].BeatStep;
                events[i].interpretation = tables.EcgRows[i].Interpretation;
            }
            if (i < tables.BeatRows.size())
                events[i].measurementLead = tables.BeatRows[i].Lead;
            if (i < tables.CompareRows.size())
                events[i].comparisonLead = tables.CompareRows[i].Lead;
        }
    }
    std::string GetErgoProtocolName() const override { return protocolName; }
    std::optional<int> GetProtocolStageCount() const override { return protocolStages; }
    bool GetPreferedMET() const override { return preferedMET; }
    std::optional<PrintPatient> GetPatientData() const override { return patient; }
    std::string FormatWeight() const override { return weight; }
    std::string GetHeight() const override { return height; }
    std::string GetOperator() const override { return operatorName; }
    std::string GetAttendantName() const override { return attendant; }
    std::string GetReferringPhysician() const override { return referring; }
    std::string GetInterpretation() const override { return interpretation; }
    std::string GetMedication() const override { return medication; }
    std::string GetAditionalInfo() const override { return additionalInfo; }
    std::string GetInstitutionName() const override { return institutionName; }
    std::optional<PrintInstitution> GetInstitutionRow() const override { return institution; }
    std::optional<std::filesystem::path> GetFindingsFilePath() const override { return findingsFile; }
    bool GetLaudoFrasesSeparadas() const override { return reportParagraphs; }
    QImage GetMeasurementPicture() const override { return picture; }
    std::optional<std::filesystem::path> findingsFile;
    bool reportParagraphs = false;
    // The sentences the study's values compose, and the findings texts they were composed over.
    ComposedSentences composed;
    std::vector<std::string> composedOver;
    ComposedSentences ComposeFindingsSentences(std::string_view findingsText) override
    {
        composedOver.emplace_back(findingsText);
        return composed;
    }
    // The stage table and the results pages.
    std::string description;
    std::string loadType = "Treadmill";
    bool preferedKM = true;
    bool preferedW = true;
    std::shared_ptr<const CErgoTendencies> tendencies;  // null: no analysed beats
    mutable int tendenciesComputed = 0;
    std::string GetDescription() const override { return description; }
    std::string GetLoadType() const override { return loadType; }
    bool GetPreferedKM() const override { return preferedKM; }
    bool GetPreferedW() const override { return preferedW; }
    std::shared_ptr<const CErgoTendencies> ComputePrintTendencies() const override
    {
        ++tendenciesComputed;
        return tendencies ? tendencies : std::make_shared<const CErgoTendencies>();
    }

    // The measurement pictures: a call renders `picture` when a beat lies within 400 frames of
    // the position (the recording's beats, moved by beatTimeOffset), else leaves it as it was.
    struct PictureCall {
        int position, screen, lead;
        bool operator==(const PictureCall&) const = default;
    };
    std::vector<PictureCall> pictureCalls;
    std::vector<int> basalAskedAt;
    QImage rendered;  // what a rendered screen gives
    bool PrintBeatMeasurements(int position, int screen, int lead) override
    {
        pictureCalls.push_back({position, screen, lead});
        if (!HasBeatNear(position) || rendered.isNull())
            return false;
        picture = rendered;
        return true;
    }
    bool SetBasalBeat(int position) override
    {
        basalAskedAt.push_back(position);
        return HasBeatNear(position);
    }
    bool HasBeatNear(long long position) const
    {
        for (const auto& beat : beats)
            if (std::llabs(static_cast<long long>(beat.GetR()) - (position + beatTimeOffset)) <= 400)
                return true;
        return false;
    }
    void ShowPrintMessage(const std::string& text) override { messages.push_back(text); }
    void SetModifiedFlag() override { modified = true; }
    void SetStudyChanged() override { modified = true; }
    bool modified = false;
};

// An exercise event as the test-control bar records it: its window starts at its time and its
// beat step is 10.
inline TErgoEvent Event(const std::string& name, int time, int mets = 0, int systolic = 0, int diastolic = 0)
{
    TErgoEvent event;
    event.name = name;
    event.time = time;
    event.mets = mets;
    event.systolic = systolic;
    event.diastolic = diastolic;
    event.printTime = time;
    event.printPercentage = 10;
    return event;
}

inline PrintPatient Patient(const std::string& firstName, const std::string& familyName)
{
    PrintPatient patient;
    patient.firstName = firstName;
    patient.familyName = familyName;
    return patient;
}

// Chooses (or leaves out) every one of the fourteen results items of a configuration.
inline void ChooseEveryResultsItem(TConfigPrint& config, bool chosen = true)
{
    for (int* item : {&config.AmplitudeP, &config.AmplitudeQ, &config.AmplitudeR, &config.AmplitudeS,
                      &config.AmplitudeT, &config.AmplitudeQRS, &config.AnalysisAmplitud, &config.AnalysisSlope,
                      &config.IntervalPd, &config.IntervalQRSd, &config.IntervalTd, &config.IntervalPRseg,
                      &config.IntervalPRint, &config.IntervalQT})
        *item = chosen ? 1 : 0;
}

// A date as the footers print it.
inline std::tm MakeTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

}  // namespace zave::print::testing
