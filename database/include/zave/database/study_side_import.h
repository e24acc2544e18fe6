#pragma once
// The one-time import of what this workstation's folders kept beside the studies' rows (the
// findings, marks, measured beats and late-potential folders under the studies' numbers) into
// the database, which keeps them since. Once imported, the folders hold working copies only.

#include "zave/database/study_side_data.h"
#include "zave/database/zave_database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the program typed for a study in New Study (its medication and additional information),
// which the report editor's form starts from while the study has no findings.
struct TStudyTyped {
    QString medication;
    QString additional;
};

// Where this workstation kept what studies keep beside their rows, before the database kept it.
// A folder left empty, or one that does not exist, is skipped.
struct TSideDataFolders {
    std::filesystem::path findings;        // "<n>.txt", n the study's id (the report editor's folder)
    std::filesystem::path marks;           // "%08d" files (the setting Marcas)
    std::filesystem::path measurements;    // "%08d" files (the setting Measurements)
    std::filesystem::path latePotentials;  // "%08d" folders
    std::filesystem::path notImported;     // where what cannot be imported is moved
    std::filesystem::path earlierMoves;    // the earlier version's journal of moves: removed once imported
    // The import's own journal: the moves, the removals and the working copies it plans, written
    // before its commit and done after it, also by a later start when a stop came between.
    std::filesystem::path journal;
    std::filesystem::path book;            // the book of working copies; empty: CWorkingCopyBook::DefaultFile()
    // Checks the bytes of a single-file kind (marks, measurements) before they are taken in:
    // false refuses them, with `why` saying what is wrong. May be empty.
    std::function<bool(StudySideKind, const QByteArray&, QString* why)> check;
    // Whether findings are the report editor's form with no finding written in it, for the study
    // that `typed` was typed for: such a form never takes the place of written findings. May be
    // empty: then every findings file counts as written.
    std::function<bool(const QByteArray& findings, const TStudyTyped& typed)> blankFindings;
};

// Findings kept beside a study's findings working copy, because the database keeps other
// written findings for that study.
struct TFindingsKeptAside {
    int studyId = 0;
    QString patient;  // as the study's row names its patient ("Lima, Ana"); empty when it names none
    QString date;     // the study's date, yyyy-MM-dd; empty when its row has none
    std::filesystem::path keptAs;
};

struct TSideDataImport {
    bool ran = false;   // this call ran the import, whole or in part (false: done before, or failed)
    bool done = false;  // the database records this workstation's import: its folders are working copies
    int imported = 0;   // files and folders taken in
    // Left in place because their study's row cannot be taken now (another transaction holds it,
    // or it has no mark yet): the import is not done, and the next start runs it again.
    int leftForLater = 0;
    // One line each: the file as it was, where it was moved, and why.
    QStringList notImported;
    std::vector<TFindingsKeptAside> findingsKeptAside;
    QString error;  // the import failed: what it did not commit stays as it was, the next start tries again
    // What could not be done after the commit (a move, the book of working copies): the journal
    // keeps it for the next start.
    QString unfinished;
    // The journal of a stopped import could not be read: the files it names that were not moved
    // yet stay where they are.
    QString journalUnread;
};

// The record an earlier version wrote beside a file or late-potential folder it kept under a
// study's number: "<file>.study", naming the study the file was written for by its mark.
std::filesystem::path SideRecordOf(const std::filesystem::path& path);
struct TSideRecord {
    bool present = false;  // there is a record beside the file
    QString mark;          // the mark it names; empty when it cannot be read (it names no study)
};
// What the record beside `path` says, as the import reads it.
TSideRecord ReadSideRecord(const std::filesystem::path& path);
// The k-th name (k from 1) beside a late-potential folder, marks or measured-beats file under a
// study's number that the import reads as a copy kept aside there, to be taken in for the study
// its record names: "<name>-old-<k>".
std::filesystem::path SideKeptForImport(const std::filesystem::path& place, int k);

// Moves a late-potential folder, marks or measured-beats file under a study's number that was
// written for another study to the first free SideKeptForImport name beside it, with its record
// (one without a record takes a record naming `markWhenUnrecorded`): the start's import then
// takes it in for the study the record names. The record is written beside the new name first,
// then the file moves, then the record at the old place goes, so that a stop anywhere leaves the
// file with its record, in place or aside: what else it leaves is a record whose file is gone,
// which RemoveRecordWithoutFile and every start remove. Where it went; none, with `why`, when it
// could not go (it is then where it was, with its record).
std::optional<std::filesystem::path> KeepAsideForImport(const std::filesystem::path& place,
                                                        const QString& markWhenUnrecorded, std::string* why);
// Removes the record beside `place` when `place` is gone, as a stop in the middle of a move can
// leave it: it would name the study of whatever is made there next. False (logged, with `why`)
// when such a record stays.
bool RemoveRecordWithoutFile(const std::filesystem::path& place, std::string* why = nullptr);

// A stable random id of this workstation, kept in <data root>/workstation-id (made on first
// use). When that file cannot be written, an id for this run only (logged, and kept for
// WorkstationIdNotKept).
QString WorkstationId();

// The id WorkstationId gives in this run is for this run only: the file that was to keep it could
// not be written (a folder in its place, a data root that refuses writes; the log says why). Each
// start then takes this workstation for a new one, and tells the user what to do.
struct TWorkstationIdNotKept {
    std::filesystem::path file;
};
// None where this run's id is kept in the data root's file, or no id was asked for yet.
std::optional<TWorkstationIdNotKept> WorkstationIdNotKept();

// Takes in what the folders keep under the studies' numbers, until the database records an
// import of `workstation` (a database put back from a copy taken before the import imports
// again).
//
// A file (or late-potential folder) "<n>" or one kept aside as "<n>-old-k" belongs to the study
// its record "<file>.study" names by its mark, else (a plain "<n>" only) to the study the book of
// working copies names by its mark for it, else to the study with id n. It is written as that
// study's, holding the study's row without changing it, unless the database keeps other bytes of
// that kind for the study already: the same bytes count as imported; findings that are a blank
// form never replace written ones, and written ones replace a blank form; other written findings
// are kept beside the study's findings working copy as "<id>-here-<date>-<time>.txt". Everything
// else that cannot be taken in is moved under `folders.notImported`, with the reason logged and
// returned. A file whose study's row cannot be taken now stays where it is: then the import is
// not recorded, nothing is moved aside, and the next start runs it again.
//
// The writes and the record of the import happen in one transaction. What it moves, what it
// took in and removes, and the working copies it leaves are written to the journal before the
// commit (also by an import that leaves files for later) and done after it. A failure before
// the commit imports nothing. After the commit the files are moved; a file taken in that does
// not stay as its own study's working copy is removed, the file before its record, and one that
// stays loses its record; then the book of working copies records every file left under its own
// study's number and forgets those removed, `tell` is called with the result (also on failure),
// the earlier version's journal of moves goes once the import is done, and the journal goes.
// A start that finds the journal and the database's record of the import finishes it and tells
// it.
//
// Every call first removes the records in the folders whose file is gone (a stop in the middle
// of a move leaves one), but those a stopped import's journal still moves beside their files:
// a record never names the study of a file made at its place later, before or after the import. Without that record (the import left files for later, or its commit never came) a start
// cannot tell whether the journal's transaction committed: it removes a file the journal took
// in, and then its record, only where the database keeps those very bytes of that kind for the
// study the journal names, and leaves every other file with its record for the import to decide
// again.
TSideDataImport ImportSideData(CZaveDatabase& db, const QString& workstation, const TSideDataFolders& folders,
                               const std::function<void(const TSideDataImport&)>& tell = {});

// The steps of the import: the import calls SideImportStep after each change of the files or of
// the database, so that ending at a step ends it before the next change: the journal written,
// the commit, each file moved and its record, each file taken in removed and its record, the
// book written, the earlier journal of moves removed, the telling, the journal removed. The
// steps of KeepAsideForImport count too: its record written aside, its file moved, its record
// at the old place removed. In the program a step does nothing. The tests that end the import
// part-way link the database's test helpers (zave/testing/step_hooks.h), whose SideImportStep
// takes the place of this one and hands each step's number to a hook they set.
void SideImportStep();
