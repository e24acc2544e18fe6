#pragma once
// quenvar::CPeltrixCaller: the study document's bridge to the wave-measurement dialog of
// libPeltrix.so. For one measured beat it cuts a window of the recording around the beat,
// hands the dialog twelve leads of it with the beat's fiducial points, its heart rate and,
// when one is set, a basal beat to compare with; it runs the dialog modally, closed (it
// measures and ends at once) or for a print picture, and writes the points the user
// corrected back into the beat.
//
// The document owns one bridge and implements its MeasurementProvider; its hooks
// (ShowBeatMeasurements and the others) forward to the members of the same names here, which
// find the beat at a review position, mapping the position in a stored study whose stages
// were kept as segments.
//
// Threads: everything runs on the main thread (the dialog is modal). Beats come from the beat
// analyser's list, which must not be reset while a dialog is open.

#include "zave/signal/beat_points.h"
#include "zave/analysis/recording_source.h"

#include <zave/peltrix.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenvar {

// What the bridge needs of the study document besides its recording.
class MeasurementProvider : public zave::analysis::RecordingSource {
public:
    // The beat analyser's beat at a beat-list position (CSignalAnalizer::FindBeatPoints); null
    // when there is none. The record stays the analyser's.
    virtual beatPoints::CBeatPoints* FindBeatPoints(DWORD position) = 0;
    // True for a study opened from the database whose stages were saved as segments (its save
    // format is not 0): its recording is then the join of one file per exercise-event row.
    virtual bool IsSegmentedStudy() = 0;
    // The first frame of each loaded stage file in the joined recording (entry 0 is 0).
    virtual std::vector<int> GetFirstFrames() = 0;
    // The times (ms) of the exercise-event rows, in row order.
    virtual std::vector<int> GetEventTimes() = 0;
    // The review view shows the picture in its print preview.
    virtual void PreviewMeasurementPicture(const DMPrintInfo& picture) = 0;
    // The document keeps the picture as its measurement-picture record, which the printed
    // beat pages draw.
    virtual void SetMeasurementPicture(const DMPrintInfo& picture) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~MeasurementProvider() = default;
};

// The stretch of the recording handed to the dialog for one beat, in beat-list positions:
// the beat's R lies at index `pre`.
struct BeatWindow {
    std::int64_t start = 0;
    int length = 0;
    int pre = 0;
};

// pre = (R - previous R) x preFactor and post = (next R - R) x postFactor, truncated; a side
// below 300 becomes 500, then one above 1000 becomes 1000.
BeatWindow ComputeBeatWindow(const beatPoints::CBeatPoints& beat, float preFactor = 0.6f, float postFactor = 0.6f);

// The beat-list position of a position of a segmented stored study: with i the first entry of
// the first-frame table at or after the position, the time of event row i less the distance
// from the position to that entry. Nothing when no such row exists or the position is within
// the first second.
std::optional<DWORD> MapSegmentedPosition(DWORD position, const std::vector<int>& firstFrames,
                                          const std::vector<int>& eventTimes);

// 0 English, 1 Spanish, 2 Portuguese by the whole name of the language library ("ZAVE-Esp",
// "ECG-Esp" ...), compared case-sensitively; 0 for any other name.
int LanguageOfLibrary(const std::string& name);

class CPeltrixCaller {
public:
    // The message shown when the dialog asks to print where printing is not allowed.
    static constexpr unsigned kNoPrintInPreviewText = 2621;
    static constexpr unsigned kDialogTitleText = 2363;  // "Beat measurements", the window's title

    // Reads the language from the settings (ResourceLibrary).
    explicit CPeltrixCaller(MeasurementProvider& provider);
    virtual ~CPeltrixCaller();
    CPeltrixCaller(const CPeltrixCaller&) = delete;
    CPeltrixCaller& operator=(const CPeltrixCaller&) = delete;

    // ---- the document's hooks: positions as the views show them ----
    // Opens the dialog on the beat at the position; the result of the dialog, 0 when no beat
    // is there or its window cannot be read (nothing opens).
    int ShowBeatMeasurements(DWORD position, bool printAllowed);
    // Runs the dialog closed on the beat at a beat-list position (no mapping); FALSE when no
    // beat was found.
    BOOL ShowBeatMeasurementsClose(DWORD position);
    // Has the dialog render a screen of the beat at the position into the document's
    // measurement picture; TRUE when a picture was made.
    BOOL PrintBeatMeasurements(DWORD position, int screen, int lead);
    // The beat at the position becomes the basal beat; FALSE when there is none.
    BOOL SetBasalBeatAt(DWORD position);
    // The beat at the position, or null.
    beatPoints::CBeatPoints* GetBeatAt(DWORD position);

    // ---- one opening on a beat ----
    // mappedPosition and recordingPosition carry a segmented study's mapping: the window is
    // read at window start - mappedPosition + recordingPosition when `mapped` is set.
    int Start(bool printAllowed, beatPoints::CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition,
              bool useBasal, bool mapped);
    int StartClose(beatPoints::CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool useBasal,
                   bool mapped);
    // TRUE when the dialog made a picture (copied into the document's record).
    BOOL StartPrint(beatPoints::CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool useBasal,
                    bool mapped, int screen, int lead);
    // The bridge keeps a copy of the basal beat, so a reset of the beat list cannot leave it
    // pointing at a deleted record.
    void SetBasalBeat(const beatPoints::CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool mapped);
    void ClearBasalBeat() { m_Basal.reset(); }
    bool HasBasalBeat() const { return m_Basal.has_value(); }
    // 1 while a dialog object exists (from the first opening on), 2 before.
    int GetState() const { return m_Interface ? 1 : 2; }

    int GetLanguage() const { return m_Language; }
    void LoadLanguage();
    // The dialog object of the last opening, null before the first.
    CPeltrixInterface* GetInterface() const { return m_Interface.get(); }
    // The window of the last opening (beat-list positions).
    const BeatWindow& GetWindow() const { return m_Window; }

private:
    struct Basal {
        beatPoints::CBeatPoints beat;
        LONG mappedPosition;
        LONG recordingPosition;
        bool mapped;
    };
    struct FoundBeat {
        beatPoints::CBeatPoints* beat;
        LONG mappedPosition;
        LONG recordingPosition;
        bool mapped;
    };

    std::optional<FoundBeat> FindBeat(DWORD position);
    // Everything before running the dialog; false (and no dialog object made) when the
    // recording cannot be read.
    bool Prepare(beatPoints::CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool useBasal,
                 bool mapped);
    int RunDialog(beatPoints::CBeatPoints& beat, bool printAllowed);
    int RunDialogClosed(beatPoints::CBeatPoints& beat);
    void TakePointsBack(beatPoints::CBeatPoints& beat);

    MeasurementProvider& m_Provider;
    std::unique_ptr<CPeltrixInterface> m_Interface;
    std::optional<Basal> m_Basal;
    std::string m_Title;
    float m_PreFactor = 0.6f;
    float m_PostFactor = 0.6f;
    int m_Language = 0;
    float m_HeartRate = 60.0f;
    BeatWindow m_Window;
    std::array<std::vector<float>, peltrix::kLeadCount> m_Buffers;
    std::array<std::vector<float>, peltrix::kLeadCount> m_BasalBuffers;
    // What the dialog was handed, so that points it could not be shown are left alone and a
    // moved J point is recognised.
    std::array<std::array<bool, 7>, peltrix::kLeadCount> m_Handed{};
    std::array<int, peltrix::kLeadCount> m_HandedJ{};
};

}  // namespace quenvar
