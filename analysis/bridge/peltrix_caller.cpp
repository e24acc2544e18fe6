/*
 * Connects a beat list's measured points to the measurement dialog and writes the user's edits
 * back. The hooks find a beat at a position through FindBeat, which for segmented studies first
 * maps a recording position into beat-list positions. Start, StartClose and StartPrint then call
 * Prepare, which reads a padded window of frames around R and fills the dialog's lead records with
 * samples and point indices. It also notes which point groups it handed over. RunDialog or
 * RunDialogClosed runs the dialog, and TakePointsBack turns the returned indices back into frames
 * using m_Window, m_Buffers, m_Handed, m_HandedJ and m_HeartRate, so no other Prepare may come
 * between the two.
 */
#include "zave/analysis/peltrix_caller.h"

#include "zave/core/helpers.h"
#include "zave/core/settings.h"
#include "zave/registry.h"

#include <algorithm>
#include <cmath>

namespace quenvar {

using beatPoints::CBeatPoints;
using zave::analysis::kFrameWords;

namespace {

// Groups of points the dialog shows together, and their presence flags in its records.
enum Group : int { kGroupP, kGroupOnset, kGroupQ, kGroupR, kGroupS, kGroupJ, kGroupT };

// The dialog's rule for its automatic J-to-ST distance (ms).
float AutomaticJstDistance(float heartRate) { return heartRate >= 120.0f ? 60.0f : 80.0f; }

int WindowSide(std::int64_t distance, float factor)
{
    // The side is the RR distance scaled and truncated. With a factor of 0.6, an RR of 800 gives
    // 480, which stays. A result below 300 becomes 500 rather than 300: 240 gives 500, while
    // exactly 300 is kept. A result above 1000 is capped, so 1200 gives 1000. A negative distance
    // also ends at 500.
    std::int64_t side = static_cast<std::int64_t>(static_cast<double>(distance) * factor);
    if (side < 300)
        side = 500;
    if (side > 1000)
        side = 1000;
    return static_cast<int>(side);
}

// The buffer index of a point of the beat, for a window whose R lies at `rIndex`.
int IndexOf(const CBeatPoints& beat, int lead, int point, int rIndex)
{
    // Point offsets are relative to the beat's R, so an offset of -40 in a window with R at index
    // 450 gives index 410.
    return beat.GetPointOffset(lead, point) + rIndex;
}

}  // namespace

BeatWindow ComputeBeatWindow(const CBeatPoints& beat, float preFactor, float postFactor)
{
    // R lands at index `pre` of the window. `start` can be negative or run past the recording, for
    // example R 298 with a pre side of 500 gives start -202; the reader pads those parts.
    const std::int64_t r = beat.GetR();
    BeatWindow window;
    window.pre = WindowSide(r - std::int64_t{beat.GetPrevR()}, preFactor);
    const int post = WindowSide(std::int64_t{beat.GetNextR()} - r, postFactor);
    window.start = r - window.pre;
    window.length = window.pre + post;
    return window;
}

std::optional<DWORD> MapSegmentedPosition(DWORD position, const std::vector<int>& firstFrames,
                                          const std::vector<int>& eventTimes)
{
    // Positions within the first 1000 frames never map.
    if (position <= 1000)
        return std::nullopt;
    std::size_t i = 0;
    // This finds the first entry that starts at or after the position. The result is that entry's
    // event time less the distance still to go. With first frames {0, 12000, 25000} and times {0,
    // 70000, 200000}, position 5000 picks entry 1 and gives 70000 - 7000 = 63000.
    while (i < firstFrames.size() && std::int64_t{firstFrames[i]} < std::int64_t{position})
        ++i;
    // A position past the last entry, or an entry with no event time, maps to nothing.
    if (i >= firstFrames.size() || i >= eventTimes.size())
        return std::nullopt;
    const std::int64_t mapped = std::int64_t{eventTimes[i]} - (std::int64_t{firstFrames[i]} - position);
    if (mapped < 0)
        return std::nullopt;
    return DWORD(mapped);
}

int LanguageOfLibrary(const std::string& name)
{
    // Only these exact, case-sensitive names select a language; any other name, including an empty
    // one, gives 0.
    if (name == "ZAVE-Esp" || name == "ECG-Esp")
        return 1;
    if (name == "ZAVE-Por" || name == "ECG-Por")
        return 2;
    return 0;
}

// The language is read once here; a later registry change does not reach an existing caller.
CPeltrixCaller::CPeltrixCaller(MeasurementProvider& provider) : m_Provider(provider) { LoadLanguage(); }

CPeltrixCaller::~CPeltrixCaller() = default;

void CPeltrixCaller::LoadLanguage()
{
    // Language 0 stays whenever the key or the value cannot be read.
    m_Language = 0;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_READ) != ERROR_SUCCESS)
        return;
    std::string name;
    if (key.QueryStringValue("ResourceLibrary", name) == ERROR_SUCCESS)
        m_Language = LanguageOfLibrary(name);
}

// ---- hooks -----------------------------------------------------------------------------------

std::optional<CPeltrixCaller::FoundBeat> CPeltrixCaller::FindBeat(DWORD position)
{
    // In a segmented study the beat is searched at the mapped position. Both positions are kept so
    // that Prepare can shift the window from beat-list positions back into recording frames.
    if (m_Provider.IsSegmentedStudy()) {
        const std::optional<DWORD> mapped =
            MapSegmentedPosition(position, m_Provider.GetFirstFrames(), m_Provider.GetEventTimes());
        if (!mapped)
            return std::nullopt;
        CBeatPoints* beat = m_Provider.FindBeatPoints(*mapped);
        if (!beat)
            return std::nullopt;
        return FoundBeat{beat, LONG(*mapped), LONG(position), true};
    }
    CBeatPoints* beat = m_Provider.FindBeatPoints(position);
    if (!beat)
        return std::nullopt;
    // Outside segmented studies the positions are unused, so they are zero and `mapped` is false.
    return FoundBeat{beat, 0, 0, false};
}

int CPeltrixCaller::ShowBeatMeasurements(DWORD position, bool printAllowed)
{
    const std::optional<FoundBeat> found = FindBeat(position);
    if (!found)
        return 0;
    return Start(printAllowed, *found->beat, found->mappedPosition, found->recordingPosition, true, found->mapped);
}

BOOL CPeltrixCaller::ShowBeatMeasurementsClose(DWORD position)
{
    // This path searches the beat list at the raw position even in a segmented study and never
    // maps the read window. It returns TRUE once a beat is found, whatever the dialog run gives.
    CBeatPoints* beat = m_Provider.FindBeatPoints(position);
    if (!beat)
        return FALSE;
    StartClose(*beat, 0, 0, true, false);
    return TRUE;
}

BOOL CPeltrixCaller::PrintBeatMeasurements(DWORD position, int screen, int lead)
{
    const std::optional<FoundBeat> found = FindBeat(position);
    if (!found)
        return FALSE;
    return StartPrint(*found->beat, found->mappedPosition, found->recordingPosition, true, found->mapped, screen,
                      lead);
}

BOOL CPeltrixCaller::SetBasalBeatAt(DWORD position)
{
    const std::optional<FoundBeat> found = FindBeat(position);
    if (!found)
        return FALSE;
    SetBasalBeat(*found->beat, found->mappedPosition, found->recordingPosition, found->mapped);
    return TRUE;
}

CBeatPoints* CPeltrixCaller::GetBeatAt(DWORD position)
{
    const std::optional<FoundBeat> found = FindBeat(position);
    return found ? found->beat : nullptr;
}

// ---- openings --------------------------------------------------------------------------------

void CPeltrixCaller::SetBasalBeat(const CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool mapped)
{
    // This replaces any earlier basal beat. It is read only by later Prepare calls that ask for
    // the basal comparison.
    m_Basal = Basal{beat, mappedPosition, recordingPosition, mapped};
}

int CPeltrixCaller::Start(bool printAllowed, CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition,
                          bool useBasal, bool mapped)
{
    if (!Prepare(beat, mappedPosition, recordingPosition, useBasal, mapped))
        return 0;
    return RunDialog(beat, printAllowed);
}

int CPeltrixCaller::StartClose(CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool useBasal,
                               bool mapped)
{
    if (!Prepare(beat, mappedPosition, recordingPosition, useBasal, mapped))
        return 0;
    return RunDialogClosed(beat);
}

BOOL CPeltrixCaller::StartPrint(CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool useBasal,
                                bool mapped, int screen, int lead)
{
    if (!Prepare(beat, mappedPosition, recordingPosition, useBasal, mapped))
        return FALSE;
    // No window is shown. The picture is handed to the document even when it is null, and the
    // return value says whether one was made.
    m_Interface->StartPrint(screen, lead);
    const DMPrintInfo& picture = m_Interface->GetPrintInfo();
    m_Provider.SetMeasurementPicture(picture);
    return picture.picture.IsNull() ? FALSE : TRUE;
}

bool CPeltrixCaller::Prepare(CBeatPoints& beat, LONG mappedPosition, LONG recordingPosition, bool useBasal,
                             bool mapped)
{
    // The window in beat-list positions, read from the recording where it lies there; the
    // part outside the recording is padded, so nothing before frame 0 or after the last
    // recorded frame is ever asked for.
    const BeatWindow window = ComputeBeatWindow(beat, m_PreFactor, m_PostFactor);
    // Example: R 110048 in the list, mapped position 110000, recording position 40000, pre 450.
    // The window start 109598 becomes 109598 - 110000 + 40000 = 39598 in the recording.
    const std::int64_t readStart =
        mapped ? window.start - mappedPosition + recordingPosition : window.start;
    const std::vector<SHORT> frames = zave::analysis::ReadPaddedWindow(m_Provider, readStart, window.length);
    // A failed read returns before m_Interface or m_Window is touched, so the previous dialog
    // state remains.
    if (frames.empty())
        return false;

    std::optional<BeatWindow> basalWindow;
    std::vector<SHORT> basalFrames;
    if (useBasal && m_Basal) {
        basalWindow = ComputeBeatWindow(m_Basal->beat, m_PreFactor, m_PostFactor);
        const std::int64_t basalStart = m_Basal->mapped
                                            ? basalWindow->start - m_Basal->mappedPosition + m_Basal->recordingPosition
                                            : basalWindow->start;
        basalFrames = zave::analysis::ReadPaddedWindow(m_Provider, basalStart, basalWindow->length);
        // A basal window that cannot be read only drops the comparison; the beat itself still
        // opens.
        if (basalFrames.empty())
            basalWindow.reset();
    }

    // Each preparation builds a new dialog. The records point into m_Buffers and m_BasalBuffers,
    // so those buffers must not be resized until the run ends.
    m_Interface = std::make_unique<CPeltrixInterface>();
    CPeltrixInterface& dialog = *m_Interface;
    m_Window = window;
    dialog.SetLanguage(m_Language);
    dialog.SetFs(beat.GetSamplingRate());
    dialog.SetQStep(beat.GetQStep());
    dialog.SetDialogTitle(m_Title.empty() ? FormatResourceString(kDialogTitleText) : m_Title);

    // The mean of the RR intervals before and after the beat, rounded to whole beats a minute.
    const std::int64_t rr2 = std::int64_t{beat.GetNextR()} - std::int64_t{beat.GetPrevR()};
    // Next R minus previous R spans two RR intervals in ms, hence 120000. For example, 31797 -
    // 30298 = 1499 gives 80.05, rounded to 80. A zero or negative span gives 60.
    m_HeartRate = rr2 > 0 ? float(std::llround(120000.0 / double(rr2))) : 60.0f;
    dialog.SetHeartRate(m_HeartRate);

    SLeadInformation* info = dialog.GetLeadInformation();
    dialog.SetSignalLength(window.length);
    const int rIndex = window.pre;
    for (int lead = 0; lead < peltrix::kLeadCount; ++lead) {
        std::vector<float>& buffer = m_Buffers[lead];
        buffer.resize(window.length);
        for (int j = 0; j < window.length; ++j)
            buffer[j] = float(frames[std::size_t(j) * kFrameWords + lead]);
        SLeadInformation& record = info[lead];
        record.samples = buffer.data();

        // A point is handed over only when its whole group was found and lies in the window.
        const auto inWindow = [&](std::initializer_list<int> points) {
            for (int point : points) {
                if (!beat.IsPointMeasured(lead, point))
                    return false;
                const int index = IndexOf(beat, lead, point, rIndex);
                if (index < 0 || index >= window.length)
                    return false;
            }
            return true;
        };
        using namespace beatPoints;
        std::array<bool, 7>& handed = m_Handed[lead];
        // These flags let TakePointsBack clear a group the user removed without clearing groups
        // the dialog never saw.
        handed.fill(false);
        if (inWindow({kPOnset, kPPeak, kPEnd})) {
            record.Pi = IndexOf(beat, lead, kPOnset, rIndex);
            record.P = IndexOf(beat, lead, kPPeak, rIndex);
            record.Pf = IndexOf(beat, lead, kPEnd, rIndex);
            record.present[peltrix::kPi] = record.present[peltrix::kP] = record.present[peltrix::kPf] = true;
            handed[kGroupP] = true;
        }
        const auto single = [&](int point, std::int32_t& field, int flag, Group group) {
            if (inWindow({point})) {
                field = IndexOf(beat, lead, point, rIndex);
                record.present[flag] = true;
                handed[group] = true;
            }
        };
        single(kQrsOnset, record.Qi, peltrix::kQi, kGroupOnset);
        single(kQ, record.Q, peltrix::kQ, kGroupQ);
        single(kR, record.R, peltrix::kR, kGroupR);
        single(kS, record.S, peltrix::kS, kGroupS);
        // -1 marks a lead with no J handed over; otherwise this index lets TakePointsBack tell
        // whether the user moved J.
        m_HandedJ[lead] = -1;
        // J is handed over only together with a measured ST point, because its ST distance is
        // derived from both.
        if (inWindow({kJ}) && beat.IsPointMeasured(lead, kST1)) {
            record.J = IndexOf(beat, lead, kJ, rIndex);
            record.present[peltrix::kJ] = true;
            handed[kGroupJ] = true;
            m_HandedJ[lead] = record.J;
        }
        if (inWindow({kTOnset, kTPeak, kTEnd})) {
            record.Ti = IndexOf(beat, lead, kTOnset, rIndex);
            record.T = IndexOf(beat, lead, kTPeak, rIndex);
            record.Tf = IndexOf(beat, lead, kTEnd, rIndex);
            record.present[peltrix::kTi] = record.present[peltrix::kT] = record.present[peltrix::kTf] = true;
            handed[kGroupT] = true;
        }
        if (inWindow({kIsoelectric}))
            record.baseline = IndexOf(beat, lead, kIsoelectric, rIndex);
        // The beat list keeps the frames at which the detector found each beat, a little after
        // the peak; the dialog takes RR from the lead's R point. The previous beat's R lies as
        // far from its detection as this one's does in the lead, so RR is the detected interval
        // and not short by the detection delay.
        const std::int64_t rShift = beat.IsPointMeasured(lead, kR) ? beat.GetPointOffset(lead, kR) : 0;
        // Example: R 31048, previous R 30298, window start 30598, R offset 0. This gives -300,
        // which is 450 - 750, so R minus previousR is the detected 750.
        record.previousR = static_cast<std::int32_t>(std::int64_t{beat.GetPrevR()} + rShift - window.start);
        if (beat.IsPointMeasured(lead, kJ) && beat.IsPointMeasured(lead, kST1))
            dialog.SetJSTDistance(float(beat.GetPointOffset(lead, kST1) - beat.GetPointOffset(lead, kJ)));
    }

    if (basalWindow) {
        dialog.SetBasalAnalysis(true);
        dialog.SetBasalSignalLength(basalWindow->length);
        const CBeatPoints& basal = m_Basal->beat;
        for (int lead = 0; lead < peltrix::kLeadCount; ++lead) {
            std::vector<float>& buffer = m_BasalBuffers[lead];
            buffer.resize(basalWindow->length);
            for (int j = 0; j < basalWindow->length; ++j)
                buffer[j] = float(basalFrames[std::size_t(j) * kFrameWords + lead]);
            SLeadInformation& record = info[lead];
            record.basalSamples = buffer.data();
            // Basal indices use the basal beat's own window, with its R at that window's `pre`.
            const auto basalIndex = [&](int point) { return IndexOf(basal, lead, point, basalWindow->pre); };
            const auto inBasal = [&](int point) {
                const int index = basalIndex(point);
                return basal.IsPointMeasured(lead, point) && index >= 0 && index < basalWindow->length;
            };
            if (inBasal(beatPoints::kIsoelectric))
                record.basalBaseline = basalIndex(beatPoints::kIsoelectric);
            if (inBasal(beatPoints::kR)) {
                record.basalR = basalIndex(beatPoints::kR);
                record.basalRPresent = true;
            }
        }
    }
    return true;
}

int CPeltrixCaller::RunDialog(CBeatPoints& beat, bool printAllowed)
{
    const int result = m_Interface->Start();
    // Both an accepted run and a picture request take the points back. Any other result, such as a
    // cancel, leaves the beat unchanged.
    if (result == peltrix::kResultAccepted) {
        TakePointsBack(beat);
    } else if (result == peltrix::kResultPicture) {
        if (printAllowed)
            m_Provider.PreviewMeasurementPicture(m_Interface->GetPrintInfo());
        else
            m_Provider.ShowMessage(FormatResourceString(kNoPrintInPreviewText));
        TakePointsBack(beat);
    }
    return result;
}

int CPeltrixCaller::RunDialogClosed(CBeatPoints& beat)
{
    // A closed run ends by itself; a picture request opens the preview and runs it again. The
    // rounds are bounded so a dialog that kept asking could not hold the program.
    int result = m_Interface->StartClose();
    // At most 10 further closed runs follow a picture request. If the last one still asks for a
    // picture, the points are not taken back.
    for (int round = 0; result == peltrix::kResultPicture && round < 10; ++round) {
        m_Provider.PreviewMeasurementPicture(m_Interface->GetPrintInfo());
        result = m_Interface->StartClose();
    }
    if (result == peltrix::kResultAccepted)
        TakePointsBack(beat);
    return result;
}

void CPeltrixCaller::TakePointsBack(CBeatPoints& beat)
{
    using namespace beatPoints;
    const SLeadInformation* info = m_Interface->GetLeadInformation();
    // The window comes from the last Prepare, which must have been for this same beat.
    const std::int64_t start = m_Window.start;
    const int length = m_Window.length;
    for (int lead = 0; lead < peltrix::kLeadCount; ++lead) {
        const SLeadInformation& record = info[lead];
        const std::vector<float>& buffer = m_Buffers[lead];
        const std::array<bool, 7>& handed = m_Handed[lead];
        // A point the dialog placed outside the window cannot be stored: the beat keeps it.
        const auto put = [&](int point, int index) {
            if (index >= 0 && index < length)
                beat.SetPoint(lead, point, DWORD(start + index), SHORT(buffer[index]));
        };
        // A group the dialog shows as absent is cleared, unless it was never shown to it.
        const auto absentUnlessUnshown = [&](Group group, int point) {
            if (handed[group])
                beat.ClearPoint(lead, point);
        };

        if (record.present[peltrix::kP]) {
            put(kPOnset, record.Pi);
            put(kPPeak, record.P);
            put(kPEnd, record.Pf);
        } else {
            // An absent P group clears only the P peak; onset and end stay in the beat. T below is
            // handled the same way.
            absentUnlessUnshown(kGroupP, kPPeak);
        }
        if (record.present[peltrix::kQi])
            put(kQrsOnset, record.Qi);
        else
            absentUnlessUnshown(kGroupOnset, kQrsOnset);
        if (record.present[peltrix::kQ])
            put(kQ, record.Q);
        else
            absentUnlessUnshown(kGroupQ, kQ);
        if (record.present[peltrix::kR])
            put(kR, record.R);
        else
            absentUnlessUnshown(kGroupR, kR);
        if (record.present[peltrix::kS])
            put(kS, record.S);
        else
            absentUnlessUnshown(kGroupS, kS);
        if (record.present[peltrix::kJ]) {
            put(kJ, record.J);
            // The ST point and the end of its slope follow a J point the user moved, as the
            // beat search places them: the dialog's J-to-ST distance after J, 20 more after it.
            if (record.J != m_HandedJ[lead] && record.J >= 0 && record.J < length) {
                float distance = m_Interface->GetJSTDistance();
                if (distance < 0.0f)
                    distance = AutomaticJstDistance(m_HeartRate);
                int st2 = record.J + int(std::lround(distance * m_Interface->GetFs())) + 20;
                st2 = std::min(st2, length - 2);
                const int st1 = std::max(st2 - 20, record.J);
                put(kST1, st1);
                put(kST2, st2);
            }
        } else {
            absentUnlessUnshown(kGroupJ, kJ);
        }
        if (record.present[peltrix::kT]) {
            put(kTOnset, record.Ti);
            put(kTPeak, record.T);
            put(kTEnd, record.Tf);
        } else {
            absentUnlessUnshown(kGroupT, kTPeak);
        }
        // The baseline has no presence flag, so it is written back whenever its index lies inside
        // the window.
        put(kIsoelectric, record.baseline);
    }
}

}  // namespace quenvar
