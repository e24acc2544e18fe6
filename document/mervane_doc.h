#pragma once
// CMervaneDoc: the study document, the program's one document. This holds what the application
// shell reaches so far: the settings key, the names shown in the status bar, the review
// position, the store zones, the print-preview state and the texts the preview bar edits. The
// scan, exercise, database and printing work that the other operations name is added by the
// subsystems that own it; until then those operations do nothing.

#include "store_zone.h"

#include "zave/core/settings.h"
#include "zave/docview/document.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/registry.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

class CChannelDescriptor;
class CGlobalProtocol;

// The per-stage tables of a test report: 8 tables of 25 stage rows by 12 columns. Most cells
// hold numbers; columns 0 and 8 hold texts.
struct TStageTables {
    static constexpr int kTables = 8;
    static constexpr int kRows = 25;
    static constexpr int kColumns = 12;
    struct Cell {
        int value = 0;
        std::string text;
        bool operator==(const Cell&) const = default;
    };
    std::array<std::array<std::array<Cell, kColumns>, kRows>, kTables> cells{};

    Cell& At(int table, int row, int column) { return cells.at(table).at(row).at(column); }
    const Cell& At(int table, int row, int column) const { return cells.at(table).at(row).at(column); }
    bool operator==(const TStageTables&) const = default;
};

// What the print preview shows and its bar steps through.
enum class PrintJobKind { None, Ecg, TestReport };

struct TPrintPreviewState {
    PrintJobKind job = PrintJobKind::None;
    int printedBeat = 6;           // 1 to 12; each step moves the printed beat by 800 samples
    int tableLead = 0;             // measurement-table lead, 0 to 11
    BOOL fullDisclosure = FALSE;
    int fullDisclosureLead = 0;    // 0 to 14
    int currentPage = 0;           // counted from 0 over the whole report
    int stagePageKind = 0;         // 0 ECG, 1 measurement table, 2 beat measurements, 3 beat comparison
    std::array<int, 4> stagePageIndex{};  // one page index per stage-page kind
    // Page counts of the test report in its order: report, results, ECG, measurement-table,
    // beat-measurement and beat-comparison pages.
    std::array<int, 6> pageCount{};
    int printWindowMode = 0;
    int stageLength = 0;           // seconds
    BOOL stageReview = FALSE;
    std::vector<DWORD> stageSegmentEnds;  // ends of the printed stage segments, in ms
};

class CMervaneDoc : public CDocument {
public:
    CMervaneDoc();
    ~CMervaneDoc() override;

    // Opens HKEY_LOCAL_MACHINE "Software\Quenvar\ZAVE\General" with full access into key;
    // callers ignore a failure, so their reads leave their values unchanged.
    LONG OpenSettingsKey(CRegKey& key);

    BOOL OnNewDocument() override;
    // Closing is refused while acquisition runs.
    BOOL CanCloseFrame(CFrameWnd* frame) override;

    // Study information.
    std::string GetPatientName() const { return m_PatientName; }
    std::string GetAttendantName() const { return m_AttendantName; }
    std::string GetInterpretation() const { return m_Interpretation; }
    void SetInterpretation(const std::string& text) { m_Interpretation = text; }
    std::string GetMedication() const { return m_Medication; }
    void SetMedication(const std::string& text) { m_Medication = text; }
    const std::string* GetAditionalInfo() const { return &m_AditionalInfo; }
    std::string GetAdditionalInfo() const { return m_AditionalInfo; }
    void SetAditionalInfo(const std::string& text) { m_AditionalInfo = text; }
    BOOL IsStoredStudy() const { return m_StoredStudy; }
    BOOL IsTestStarted() const { return m_TestStarted; }
    int GetPatientId() const { return m_PatientId; }
    int GetLanguageIndex() const { return m_LanguageIndex; }
    // Set by the New Study dialog's Open Study button of the first study.
    BOOL IsOpenStudyRequested() const { return m_OpenStudyRequest; }

    // Acquisition state.
    BOOL IsScanning() const { return m_Scanning.load(); }
    BOOL IsTriggerMode() const { return m_TriggerMode; }
    CChannelDescriptor* GetTriggerDescriptor() const { return m_TriggerDescriptor; }
    void OnGainUp();
    void OnGainDown();
    void OnSpeedUp();
    void OnSpeedDown();
    void OnCapture();
    void SetRateLead(int lead);
    void StopExerciseDevices();

    // Review position in frames; setting it updates every view.
    DWORD GetCurrentPosition() const { return m_CurrentPosition; }
    void SetCurrentPosition(DWORD position);
    void GoToNextEvent();
    void GoToPreviousEvent();
    void GoToNextMark();
    void GoToPreviousMark();
    // Runs on the mark thread the space bar starts.
    void AddMark();

    // Channel protocols of the two screens (null until a new study builds them).
    CGlobalProtocol* GetMonitoringProtocol() const { return m_MonitoringProtocol; }
    CGlobalProtocol* GetReviewProtocol() const { return m_ReviewProtocol; }
    int GetChannelProtocolCount() const { return int(m_ChannelProtocolNames.size()); }
    std::string GetChannelProtocolName(int index) const;
    void ApplyChannelMap(const BYTE* map);

    // Store zones.
    std::vector<CStoreZone*>& GetStoreZones() { return m_StoreZones; }
    void SetStoreZone(int index, DWORD a, DWORD b);
    // Adds n frames to the stored-sample total.
    void AddStoredSamples(int n);
    DWORD GetStoredSamples() const { return m_StoredSamples; }

    // Tags.
    void AddCapture(const std::string& description, DWORD position);

    // Exercise events and the print preview.
    std::vector<TErgoEvent>& GetErgoEventArray() { return m_ErgoEvents; }
    TPrintPreviewState& GetPrintPreviewState() { return m_PrintPreview; }
    TStageTables& GetStageTables() { return m_StageTables; }
    BOOL HasPrintJob() const { return m_PrintPreview.job != PrintJobKind::None; }
    void UpdateErgoEventsFromTables(const TStageTables& tables);
    void ShowBeatMeasurements(LONG position, LONG flag);

protected:
    std::string m_PatientName;
    std::string m_AttendantName;
    std::string m_Interpretation;
    std::string m_Medication;
    std::string m_AditionalInfo;
    int m_PatientId = 0;
    BOOL m_StoredStudy = FALSE;
    BOOL m_TestStarted = FALSE;
    BOOL m_OpenStudyRequest = FALSE;
    int m_LanguageIndex = 0;
    std::atomic<BOOL> m_Scanning{FALSE};
    BOOL m_TriggerMode = FALSE;
    CChannelDescriptor* m_TriggerDescriptor = nullptr;
    DWORD m_CurrentPosition = 0;
    CGlobalProtocol* m_MonitoringProtocol = nullptr;
    CGlobalProtocol* m_ReviewProtocol = nullptr;
    std::vector<std::string> m_ChannelProtocolNames;
    std::vector<CStoreZone*> m_StoreZones;
    DWORD m_StoredSamples = 0;
    std::vector<TErgoEvent> m_ErgoEvents;
    TPrintPreviewState m_PrintPreview;
    TStageTables m_StageTables;

private:
    void SetLanguageFromResourceLibrary();
};
