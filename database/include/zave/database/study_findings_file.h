#pragma once
// The findings file of a study, c:\laudo\DB\<report id>.txt: the report editor writes the
// physician's findings into it and printing reads them back. A stored study's report id is its
// study id. A new study has no id until its first save, and the id that save gets cannot be
// known before (a deleted study, a second workstation on the same database): so a new study
// keeps its findings under a temporary report id of its own, a negative number no other file
// uses, and the file moves to the study's id at the first save. No existing findings file is
// ever emptied or overwritten.
//
// The study document owns one and calls it from its new-study step, its save and its Open
// Study; everything runs on the main thread.

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

class CStudyFindingsFiles {
public:
    // c:\laudo\DB on this machine.
    static std::filesystem::path DefaultFolder();

    explicit CStudyFindingsFiles(std::filesystem::path folder = DefaultFolder());
    // The temporary file of a new study never saved goes with the object.
    ~CStudyFindingsFiles();
    CStudyFindingsFiles(const CStudyFindingsFiles&) = delete;
    CStudyFindingsFiles& operator=(const CStudyFindingsFiles&) = delete;

    std::filesystem::path PathOf(int reportId) const;

    // A new study: a new temporary report id whose file is made with "[Laudo]" and
    // "Save=No". The temporary file of a new study before it that was never saved is removed.
    // Nothing, with the reason, when no file could be made.
    std::optional<int> BeginNewStudy(QString* error = nullptr);

    // The new study's first save gave it its study id: its temporary file becomes the file of
    // that id. A file already there under that id (left by another database or program) is
    // kept under a name of its own beside it, never emptied. True when the study's findings
    // now lie under its id, also when there was no temporary file to move; false, with the
    // reason, when the move failed: the findings then stay under the temporary id and the
    // next save tries again. Without a new study waiting for its id, nothing happens.
    bool StudySaved(int studyId, QString* error = nullptr);

    // A stored study was stored anew under another number (its row had gone or held another
    // study): its findings file moves to that number, so that they stay with it and are never
    // shown with the study that now has the old number. A file already there is kept beside
    // it, as above. True when moved or when there was none; false, with the reason, when the
    // findings stay under the old number.
    bool MoveToNewNumber(int from, int to, QString* error = nullptr);

    // The study is left unsaved (a stored study is opened, the program closes): its temporary
    // file is removed.
    void AbandonNewStudy();

    // The temporary report id of the new study waiting for its first save.
    std::optional<int> PendingReportId() const { return m_Pending; }

private:
    bool MoveKeepingWhatIsThere(const std::filesystem::path& from, const std::filesystem::path& to,
                                std::string* error) const;

    std::filesystem::path m_Folder;
    std::optional<int> m_Pending;
};
