#pragma once
// The pending-statement file: statements of a study save (and the patient and attendant
// inserts) that the database refused, kept until the next start executes them. Each record is
// a marker or one entry: a catalogue statement with its values, never SQL text.

#include "zave/wintypes.h"

#include <QString>
#include <QVariant>

#include "zave/core/helpers.h"

#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CZaveDatabase;

enum class PendingMarker { None, StudyStart, StudyEnd, StageStart, StageEnd };

// The markers' texts in the file.
inline constexpr const char* kNoStudyStart = "##NO_STUDY_START";
inline constexpr const char* kNoStudyEnd = "##NO_STUDY_END";
inline constexpr const char* kNoEtapaStart = "##NO_ETAPA_START";
inline constexpr const char* kNoEtapaEnd = "##NO_ETAPA_END";

// One value of an entry: a value of the statement's argument kind, or a placeholder for the
// key of the study row or stage row written just before the enclosing marker.
struct PendingValue {
    enum class Placeholder { None, StudyKey, StageKey };
    QVariant value;
    Placeholder placeholder = Placeholder::None;

    static PendingValue StudyKey() { return {QVariant(), Placeholder::StudyKey}; }
    static PendingValue StageKey() { return {QVariant(), Placeholder::StageKey}; }
};

struct PendingRecord {
    PendingMarker marker = PendingMarker::None;
    QString statement;                 // the catalogue statement of an entry
    std::vector<PendingValue> values;  // its arguments
    QString entryId;                   // unique per entry, so a replayed entry is known
    bool told = false;                 // the user has been told that the database refuses it

    static PendingRecord Marker(PendingMarker marker);
    // An entry; values are taken as they are.
    static PendingRecord Entry(const QString& statement, std::vector<PendingValue> values);
    static PendingRecord Entry(const QString& statement, const QVariantList& values);
};

// The text of a record in the file: a marker, or an entry as a line of ASCII JSON whose first
// member "crc" is the CRC-32 of the entry's other bytes (the entry without that member).
std::string EncodePendingRecord(const PendingRecord& record);
// A record read from the file: a marker, or an entry whose check holds (an entry an older
// program wrote has none), that holds nothing but printable ASCII, whose statement is in the
// catalogue and may be pending, and whose values fit its arguments. Anything else gives nothing
// and the reason: a damaged record is never taken for one with other values.
std::optional<PendingRecord> DecodePendingRecord(const std::string& text, QString* reason = nullptr);

// A stretch of the file's bytes where no record could be read.
struct PendingDamagedStretch {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::size_t nextRecord = 0;  // the index of the record read after it
};

// What reading the file's bytes found: its records in order, and the damaged stretches the
// reading stepped over.
struct PendingReading {
    std::vector<std::string> records;
    std::vector<PendingDamagedStretch> damaged;
};

// Reads the records from the start to the end. Each record is framed by its length; where the
// bytes hold no record of this program (a damaged length, a record zeroed or cut), the reading
// goes on at the next place where a whole record of it lies (a marker, or an entry that
// DecodePendingRecord takes), so a damaged record costs no record after it. The bytes between
// are kept as records when they are texts framed whole (another program's statements, which
// the replay reports and drops), and are a damaged stretch otherwise. Nothing is read from a
// damaged stretch.
PendingReading ReadPendingRecords(std::string_view bytes);
// The records of ReadPendingRecords; *complete is false when the bytes held a damaged stretch.
std::vector<std::string> ReadStringRecords(const std::string& bytes, bool* complete = nullptr);

// The file "sql_pend.dat", owner-only, under the data root unless a path is given.
class CPendingSqlFile {
public:
    CPendingSqlFile();
    explicit CPendingSqlFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }
    static std::filesystem::path DefaultPath();

    // Appends encoded records at the end, creating the file; complete on disk on return.
    // Throws std::system_error when the file cannot be opened or written.
    void AppendEncoded(const std::vector<std::string>& records);
    void Append(const PendingRecord& record);
    std::uintmax_t Size() const;

    // Appends as AppendEncoded and tells where the records went; RemoveAppended takes exactly
    // those records out again (an append undone), whatever another program appended meanwhile.
    zave::core::PendingAppendPlace AppendEncodedAt(const std::vector<std::string>& records);
    void RemoveAppended(const zave::core::PendingAppendPlace& place);

    // Every record text in order; an empty list when the file does not exist (ReadPendingRecords).
    PendingReading Read() const;
    std::vector<std::string> ReadAll(bool* complete = nullptr) const;
    // Replaces the file with these records (atomically), or removes it when there are none.
    void Rewrite(const std::vector<std::string>& records);
    // Copies the file as it is to "<file>.damaged-<date>-<time>" beside it (owner-only, never
    // over another file), complete on disk, before a file read with damage is rewritten.
    // Returns the copy; throws std::system_error when it cannot be made.
    std::filesystem::path KeepCopyBeside() const;

    // Held while the file is appended to or replayed, so that two programs on the same data
    // root never interleave their records. Throws std::system_error when it cannot be taken.
    class Lock {
    public:
        explicit Lock(const CPendingSqlFile& file);

    private:
        zave::core::PendingSqlFileLock m_lock;
    };

private:
    // The file's bytes; none when it does not exist. Throws std::system_error when it cannot be read.
    std::string ReadBytes() const;

    std::filesystem::path m_path;
};

// Appends one record for the database's save: at once, or when its open transaction commits.
// Throws std::system_error when the file cannot be written.
void AppendPendingSql(CZaveDatabase& database, const PendingRecord& record);

// The statements whose first value is the id of the study their row belongs to.
bool StudyIdComesFirst(const QString& statement);

// The stored study a pending entry writes a row of, when the entry names it by its id: a stage
// or signal-file row by its first value, the study row's update by its last. Nothing for a
// marker, a value that waits for a key, or a statement of another kind.
std::optional<int> PendingEntryStudy(const PendingRecord& record);

// Takes out of the pending file, in one rewrite under the file's lock, every entry of a study
// being deleted: the entries that name it, the stage-row updates of its stage keys, and the
// blocks that wait for the key of one of them. A file with a damaged end is left to the
// replay. Returns the number of entries taken out; throws std::system_error when the file
// cannot be rewritten.
int DropPendingEntriesOfStudy(CZaveDatabase& database, int studyId, const std::vector<int>& stageKeys);

// What a replay did.
struct ReplayOutcome {
    int executed = 0;  // entries that ran now
    int kept = 0;      // entries left in the file for the next start
    int rejected = 0;  // records dropped because they are not entries of the catalogue
                       // or rows of a study that was never stored or was deleted
    int refusedAgain = 0;  // kept entries the user had been told of before (not told again)
    int damaged = 0;       // damaged stretches of the file, stepped over
    std::filesystem::path damagedCopy{};  // where the file as it was is kept, when it was damaged
};

// Executes the pending entries in order, each once: an entry that runs is never run again,
// an entry the database refuses stays in the file (with the entries that need its key) and
// the later entries still run. Records that are not catalogue entries are reported and
// dropped. A file with damaged stretches is kept as it was beside it (KeepCopyBeside) before it
// is rewritten, and the user is told once; when no copy can be made the file stays as it is.
// Runs before anything else uses the database.
ReplayOutcome ReplayPendingSql(CZaveDatabase& database);
