#pragma once
// A stored study for the tests that read one back, saved once here as the study save saves it,
// and the recording store of a sampler that the signal files write from and load into.

#include "zave/database/signal_files.h"
#include "zave/database/study_side_data.h"
#include "zave/database/zave_database.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace zave::testing {

// A word of the recording FakeSamplerBlocks(frames) holds: every word differs from frame to
// frame.
std::int16_t WordOf(int frame, int word);

// The recording store of a sampler: frames made by the test, and what the readers hand back.
// With offersBlock it gives the readers a block of its own (filled with a pattern, so nothing
// relies on it being zero) and counts the loads that hand that very block back.
class FakeSamplerBlocks : public ISamplerBlocks {
public:
    // A recording of `frames` frames of WordOf.
    explicit FakeSamplerBlocks(int frames = 0);
    HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) override;
    short* SavedFramesBlock(UINT bytes) override;
    void SavedFramesRead(std::uint64_t filled, std::uint64_t total) override;

    std::vector<std::int16_t> store;    // 16 words a frame
    std::vector<std::int16_t> loaded;   // the block handed over with the index kLoadSavedFrames
    std::vector<UINT> chunkFrames;      // frames of each read
    int loads = 0;
    bool offersBlock = false;
    std::vector<std::int16_t> block;    // the block it gave out
    int blockLoads = 0;                 // loads of that block
    int blocksGivenBack = 0;
    std::function<void()> onBlock;      // runs as the block is given out
    std::vector<std::uint64_t> filled;  // the readers' progress, in order
    std::uint64_t filledTotal = 0;      // and the total it was told with
};

// One stage row (kind 0) or comment (kind 1) of a stored study, over frames first to end. A
// stage row's stage number is its place among the rows unless one is given.
inline constexpr int kStageByPlace = -1000;
struct StoredRow {
    int kind = 0;
    int first = 0;
    int end = 0;
    const char* text = "";
    int systolic = 0;
    int diastolic = 0;
    int stage = kStageByPlace;
};

// One patient's treadmill study (Bruce, 81.5 kg, 1.75 m, print configuration "Config A", 10 s
// saved), by default with three rows over 3000 frames: the basal stage (frames 0 to 1000), the
// comment "Dolor" (1000 to 1400) and "Etapa 1" (1400 to 3000), each with its compact signal
// file, numbered from `firstFile` on. Every row starts 5 ms after its first frame.
struct StoredStudy {
    int patientId = 0;
    QDateTime date{QDate(2024, 2, 29), QTime(9, 30)};
    QString referring;
    int saveFormat = 0;  // the study's type of save: 0 the whole recording, 1 its stages
    int firstFile = 500;
    std::vector<StoredRow> rows{{0, 0, 1000, "Basal", 120, 80}, {1, 1000, 1400, "Dolor", 121, 80},
                                {0, 1400, 3000, "Etapa 1", 122, 80}};
};

// Saves the study from the recording (3000 frames at least) with the study-save statements
// and returns its id; a write that fails fails the test.
int SaveStoredStudy(CZaveDatabase& db, const StoredStudy& study, ISamplerBlocks& recording);

// Stores what a stored study keeps of one kind beside its rows, as a save of it does (its row
// takes its mark first when it has none); a write that fails fails the test.
void StoreSideKind(CZaveDatabase& db, int studyId, StudySideKind kind, const SideFiles& files);

}  // namespace zave::testing
