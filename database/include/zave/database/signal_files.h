#pragma once
// Signal data files: one file per stage of a stored study, named "%08d" of its file number in
// the folder `DataDir`, and the table SenalEtapa that names a study's files.

#include "zave/database/recordset.h"
#include "zave/database/study_records.h"
#include "zave/wintypes.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The one call of the sampler that the signal files need. With a word index of 0 or more it
// copies `count` 16-bit words of the recording store from that word on (frame f starts at
// word 16 f); with the index 0xFFFFFFFF it takes `destination` as a block of saved frames of
// `count` bytes, which the store copies and announces. A negative result is a failure.
class ISamplerBlocks {
public:
    virtual HRESULT GetRTBlock(UINT wordIndex, short* destination, UINT count) = 0;
    // A block of `bytes` of the sampler's own for the readers to read saved frames into;
    // handed over with the index 0xFFFFFFFF, it becomes the recording store without being
    // copied. 0 bytes gives back a block not handed over. Null when the sampler offers none:
    // the readers then use a block of the study record's.
    virtual short* SavedFramesBlock(UINT bytes)
    {
        (void)bytes;
        return nullptr;
    }
    // Told while a study is read back, after each of its files: `filled` of the `total` bytes
    // the readers hand over are in place.
    virtual void SavedFramesRead(std::uint64_t filled, std::uint64_t total)
    {
        (void)filled;
        (void)total;
    }

protected:
    ~ISamplerBlocks() = default;
};

inline constexpr UINT kLoadSavedFrames = 0xFFFFFFFFu;
inline constexpr int kWordsPerFrame = 16;
inline constexpr int kFrameBytes = 32;

// The byte layouts, apart from any file.
namespace signal_file {

class StudySignalLoad;

using Frame = std::array<std::int16_t, kWordsPerFrame>;

// What the recording store adds to every word of a frame, in 16 bits: the words of a file are
// the store's, and a rebuilt frame must be too.
inline constexpr int kStoreOffset = 1024;

// The eight words of a frame a compact file keeps, in their order in the file.
inline constexpr std::array<int, 8> kCompactWords = {0, 1, 6, 8, 10, 12, 13, 14};
inline constexpr int kCompactFrameBytes = 16;

// The 16 bytes of a compact frame.
void AppendCompactFrame(std::string& out, const Frame& frame);
// The same for `count` full frames of 16 words one after the other.
void AppendCompactFrames(std::string& out, const std::int16_t* frames, std::size_t count);
// A full frame rebuilt from the 16 bytes of a compact frame as the recording store held it: the
// eight stored words in their places, the derived leads computed from them as the acquisition
// derives them (each within 1 microvolt of the word recorded), word 15 the store's offset.
Frame RebuildCompactFrame(const unsigned char* bytes);
// `frames` compact frames rebuilt into full frames one after the other, each read whole before
// it is written, so the compact frames may lie in the second half of the full frames' place
// (they are then widened in place).
void RebuildCompactFrames(const unsigned char* compact, std::int16_t* full, std::size_t frames);
// `count` full frames of the recording store made what a study's signal files give back of them:
// the derived leads computed again from the eight words the files keep.
void KeepAsStored(std::int16_t* frames, std::size_t count);

// The little-endian length word at the start of every signal file.
void AppendLengthWord(std::string& out, std::uint32_t length);
std::uint32_t ReadLengthWord(const unsigned char* bytes);

// CRC-32 (the polynomial of zip and PNG) of the bytes, going on from an earlier `crc`.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

// What a file's row records of the file, so that a reader can tell the file the row was
// written with from a torn, shortened or foreign one.
struct Check {
    std::int64_t length = 0;  // bytes of the whole file
    std::uint32_t crc = 0;    // CRC-32 of the whole file
    bool operator==(const Check&) const = default;
};

// The length and checksum of a file's bytes; nothing when it cannot be read.
std::optional<Check> CheckOfFile(const std::filesystem::path& file);

// Whether a file of `size` bytes whose length word is `length` holds exactly what that word
// promises, as a compact stage file or as a full-frame file: all that a file's own bytes tell of
// it where no row recorded its length and checksum.
bool LengthWordFitsSize(std::uint32_t length, std::uint64_t size);

}  // namespace signal_file

// The signal files of the studies and their SenalEtapa rows.
class CDB_DataEstudios : public CDB_BaseClass {
public:
    explicit CDB_DataEstudios(CZaveDatabase* database);

    // Writes one stage's compact file "%08d" of the file number under a name nothing has yet (a
    // file already there is never replaced: FALSE), flushed to the disk, and gives its length
    // and checksum. No row is recorded. On failure nothing of the file stays; `error` says why
    // and `cannotCreate` whether the file could not even be made. With `openFile` the file is
    // not flushed here: its writing to the disk is started and its descriptor handed over, and
    // the caller must fsync and close it (and remove the file when that fails).
    BOOL WriteNewSignalFile(const TStageData& stage, int fileNumber, ISamplerBlocks* sampler,
                            signal_file::Check& check, QString* error = nullptr, bool* cannotCreate = nullptr,
                            int* openFile = nullptr);
    // Records the row of a written file with its length and checksum, in the modes of
    // WriteStageFile. FALSE when the row went to the pending file after the database refused it.
    BOOL RecordSignalRow(int stageKey, int studyId, const QString& name, const signal_file::Check& check,
                         int mode);
    // Writes one stage's compact file "%08d" of the file number and records its row.
    // stageKey: the stage row's key, or -1 when the caller has none (the file's row then
    // keeps the stage it has). mode 0 records the row at once; 1 through the pending file
    // with both keys unknown (the study row is pending); 2 with the stage key unknown.
    // A file that already has a row for the study keeps that one row.
    BOOL WriteStageFile(int stageKey, const TStageData& stage, int mode, int fileNumber,
                        ISamplerBlocks* sampler);
    // The readers hand nothing over from a file whose row recorded another length or checksum.
    // Loads a study of one full-frame file (types 0 and 2) into the recording store.
    BOOL ReadSignalFile(int studyId, TStudyData& study, ISamplerBlocks* sampler);
    // Loads a study of compact stage files, joined in row order, into the recording store.
    BOOL ReadStageFiles(int studyId, TStudyData& study, ISamplerBlocks* sampler);
    // Loads a study of full-frame stage files, joined in row order.
    BOOL ReadFullStageFiles(int studyId, TStudyData& study, ISamplerBlocks* sampler);
    // Removes the files of a study; files already gone are no failure.
    void DeleteSignalFiles(int studyId);
    // Removes the named signal files that no row names any more; afterEach runs after each
    // file that was looked at. Returns the files that stayed, each as "name: reason".
    std::vector<QString> RemoveSignalFiles(const std::vector<QString>& names,
                                           const std::function<void()>& afterEach = {});
    // The EtapaID of the study's row for the file "%08d" of the number, -1 when none.
    // Database failures reach the caller.
    int FindStageOfFile(int fileNumber, int studyId);

    int m_ID = 0;
    int m_EstudioID = 0;
    QString m_DataPath;
    int m_EtapaID = 0;
    // The length word of the file being read.
    std::uint32_t m_nLength = 0;
    // After a read that found none of the study's files in the data folder (a study recorded
    // on a workstation whose data folder this one does not reach): that folder. Each file its
    // rows name is missing, or is there only as the file another study's row records under that
    // name (workstations with data folders of their own number their files alike). Empty after
    // any other read, also when one of its files is there but missing or damaged.
    std::filesystem::path m_FolderWithoutFiles;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;

private:
    // What a study's signal rows name: one full-frame file (only the first row is read), or
    // stage files, compact or full-frame, joined in row order with their frames counted.
    enum class SignalFiles { One, CompactStages, FullStages };
    BOOL LoadSignal(int studyId, TStudyData& study, ISamplerBlocks* sampler, SignalFiles files);
    BOOL HandOver(TStudyData& study, signal_file::StudySignalLoad& load, ISamplerBlocks* sampler);
};

// The name of a signal file: eight decimal digits with leading zeros.
QString SignalFileName(int fileNumber);
// Whether a name read from a row may be a signal file's: only the two forms of name the program
// writes, so that a name read from the database never reaches another folder.
bool IsSignalFileName(const QString& name);

// What SetAsideUnnamedSignalFiles did.
struct SetAsideOutcome {
    std::vector<std::filesystem::path> setAside;  // where each file set aside went
    std::vector<std::filesystem::path> restored;  // copies an older save left aside, put back
    std::vector<std::filesystem::path> removedCopies;  // set-aside files whose bytes another file keeps
    QString error;                                // why the sweep did not run, when it did not
};

// The folder below `DataDir` that holds the files set aside.
inline constexpr const char* kSetAsideFolder = "set-aside";

// How long a signal file stays in `DataDir` under its own name once no row names it: the files a
// committed save replaced, so that a copy of the database taken before that save, put back with
// a copy of `DataDir` taken after it (or over the live folder), still finds every file it names;
// and the files of a save that never committed, which another workstation may still be writing.
inline constexpr std::chrono::hours kReplacedSignalKept{24};

// The files a committed save replaced stay where they are, under their own names: each one's
// modification time is set to now, so that the start sets it aside only kReplacedSignalKept
// after this save. afterEach runs after each file.
void KeepReplacedSignalFiles(const std::vector<QString>& names, const std::function<void()>& afterEach = {});

// Run at start, after the pending statements: signal files in `DataDir` that no row of the
// database and no statement of the pending file names are moved into the folder
// kSetAsideFolder below it, never deleted, once their modification time is minimumAge old.
// A copy "<name>.previous" that an older version's unfinished save left aside is put back when
// its file is missing, and otherwise set aside too. The folder keeps one copy of each content: a
// file set aside whose bytes a named signal file or another set-aside file holds goes. What an
// unfinished bring-back (below) left is removed once as old: its source was never moved.
SetAsideOutcome SetAsideUnnamedSignalFiles(CZaveDatabase& database,
                                           std::chrono::seconds minimumAge = kReplacedSignalKept);

// The folder below `DataDir`'s folder that records the numbers given to its signal files: an
// empty file "up-to-<number>" of the highest number given (for a while after two workstations
// gave numbers at once, or a save was ended there, some lower ones beside it). A number is given
// once, to one recording, whichever workstation saves: a save starts after it, after every
// number set aside and after every number a row names, whatever this workstation's counter
// `Last_FileName` says; a database put back from a copy does not take it back.
inline constexpr const char* kNumbersGivenFolder = "numbers-given";

// The highest number the record in `folder` (the folder of the signal files) holds; nothing when
// it holds none.
std::optional<int> HighestNumberGiven(const std::filesystem::path& folder);
// Records in `folder` that the numbers up to `last` are given, on the disk, before a file takes
// one of them. What the record holds never goes down, whoever records at the same time and
// wherever it is ended. Empty when recorded, else why not, in the user's language.
QString RecordNumbersGiven(const std::filesystem::path& folder, int last);

// A signal file a study's row names that was missing from `DataDir`, copied back into its place
// from a file of this clinic's disk with the very bytes the row records.
struct BroughtBackSignalFile {
    std::filesystem::path file;  // where the row's file is now, whole from the root
    std::filesystem::path from;  // the file it was copied from, which stays, whole from the root
};

struct SignalBringBack {
    std::vector<BroughtBackSignalFile> brought;
    std::vector<QString> failed;  // the files that could not be brought back, each with why
};

// Brings back the signal files of a study that its rows name and `DataDir` lacks (a database put
// back from a copy names files a later save replaced): from the set-aside folder, or from a file
// of `DataDir` no row names, whose length and CRC-32 are the ones the row records. The file is
// copied, checked as it is copied, and put in place only whole; a file already there is never
// written over. A row without a recorded length and checksum (an earlier version's save) brings
// back the file set aside under its own name, whose length word fits its size: a number names
// one recording only.
SignalBringBack BringBackSignalFiles(CZaveDatabase& database, int studyId);
