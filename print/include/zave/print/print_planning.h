#pragma once
// The study's operations around print planning that are not the composer's: the printed
// windows of the stages set by the way the study was saved, the stage of peak effort, where a
// current-ECG print starts and how the exercise events divide into effort and recovery.

#include "zave/print/print_study.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zave::print {

// Lays the stage pages out for a save that stores the study in `mode` (N = `seconds`) for the
// first time: every stage in the 12-lead row table prints from its default window (the stage's
// start; or the last 10 s, or the last N s, before the stage's end, the last stage ending with
// the test, at `testEnd`) and beat, and the tables go to the exercise events.
void ResetStagePrintWindows(PrintStudy& study, int mode, int seconds, unsigned int testEnd);

// The study's signal as its save stores it (PrintStudy::GetSaveMode), whatever the document holds:
// its frames, and `count` of them from `first` into `words` (16 words a frame); the frames read.
unsigned int StoredFrameCount(const PrintStudy& study);
unsigned int ReadStoredFrames(const PrintStudy& study, unsigned int first, unsigned int count, SHORT* words);
// Where the recording of a study stored in `mode` (N = `seconds`) ends: at `storedEnd`, where its save
// ended it, when its stretches then hold no more than the `frames` read. Else (no end kept, or an
// earlier build cut the last stage short) judged from those frames: a last stage longer than the
// seconds kept is taken to end as many seconds after its start.
unsigned int StoredTestEnd(const std::vector<TErgoEvent>& events, int mode, int seconds, unsigned int frames,
                           unsigned int storedEnd);
// Between the recording's clock and the frames the document holds (PrintStudy::ReadFrames): a
// time in the stage of event e where the held signal keeps it, and a held frame's time.
long long HeldPosition(const PrintStudy& study, int eventIndex, long long recording);
long long HeldToRecording(const PrintStudy& study, long long held);
// The moment of the recording a stage page prints stage row e's window `start` from, in a study stored
// in `mode` (N = `seconds`): where the stored signal keeps it, else its first frame.
int PrintedWindowStart(const std::vector<TErgoEvent>& events, int e, int mode, int seconds, unsigned int testEnd,
                       int start);

// The event of peak effort: the first with the highest METs value; 0 when none is above 0.
int GetPeakStageIndex(const std::vector<TErgoEvent>& events);

// Where a current-ECG print starts (ms): 4000 for a stored study; else the current position,
// held below the last 14 s of the test and above 4000.
unsigned int GetPrintStartPosition(const PrintStudy& study);

// Recovery events are named "Recuperacion" or "Recuperacion de Pista"; the completion event ends the test
// ("Estudio completado", "Test completed", or as earlier versions recorded it in Spanish or Portuguese).
// Names are compared exactly, whatever the language chosen now.
bool IsRecoveryEventName(const std::string& name);
bool IsCompletionEventName(const std::string& name);

// Where stage row e's printed window may start, by the save mode: from its default (the stage's start
// in mode 0, or the last 10 s in mode 1 or N s in mode 2, the first stage 10 s, before the stage's end)
// to the stage's end, as its save ends its stretch (zave::exercise::KeptStretchOf); nothing for a
// comment or another mode.
std::optional<std::pair<int, int>> PrintWindowRange(const PrintStudy& study, int eventIndex);

// Where a stage page prints: its window's start, and its beat, `beatStep` steps of 800 frames into
// the window (1 to 12; the default unless the preview chose another).
inline constexpr int kDefaultBeatStep = 6;
// Whether a row's beat is one the preview chose: a step other than the default, on a row laid out
// since it was recorded.
inline bool IsChosenBeat(const TErgoEvent& row)
{
    const int step = row.printPercentage;
    return step >= 1 && step <= 12 && step != kDefaultBeatStep &&
           !(step == kRecordedBeatStep && row.printTime == row.time);
}
struct PrintedPlace {
    int window = 0;
    int beatStep = kDefaultBeatStep;
    bool beatLost = false;  // the beat chosen lies outside what the layout keeps: the default is printed
};
// Stage row e's window and beat as a study stored in `mode` (N = `seconds`) prints them: the window kept
// where it lies between the stage's default window and its end (the stretch such a save keeps of the
// stage), else the default window, with a chosen beat placed again there (PlaceBeat). The last row stays
// where the test's end is not known (`testEnd` 0).
PrintedPlace PrintableWindow(const std::vector<TErgoEvent>& events, int e, int mode, int seconds, unsigned int testEnd);
// The beat at `moment` of the recording on stage row e's page, from the window nearest `window` that a
// whole number of steps reaches it from, where the window may lie; the default beat from `window` where
// the stretch does not keep the moment.
PrintedPlace PlaceBeat(const std::vector<TErgoEvent>& events, int e, int mode, int seconds, unsigned int testEnd,
                       int window, long long moment);

// The effort events S, the leading events until the first recovery or completion event.
int CountEffortEvents(const std::vector<TErgoEvent>& events);

}  // namespace zave::print
