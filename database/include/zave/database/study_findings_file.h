#pragma once
// The findings file of a study, c:\laudo\DB\<report id>.txt: the report editor writes the
// physician's findings into it and printing reads them back. It is a working copy of the
// findings the database keeps with the study. A stored study's report id is its study id. A new
// study has no id until its first save, and the id that save gets cannot be known before (a
// deleted study, a second workstation on the same database): so a new study keeps its findings
// under a temporary report id of its own, a negative number no other file uses, and the file
// becomes the working copy of the study's id once its first save has stored it.
//
// The study document owns one and calls it from its new-study step, its save and its Open
// Study; everything runs on the main thread.

#include <QString>

#include <filesystem>
#include <optional>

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

    // The new study's first save stored its findings under its study id: its temporary file
    // becomes the working copy of that id, in place of whatever copy lay there. True when the
    // findings now lie under the id, also when there was no temporary file to move; false, with
    // the reason, when the move failed: they stay under the temporary id, and the next save tries
    // again. Without a new study waiting for its id, nothing happens.
    bool StudySaved(int studyId, QString* error = nullptr);

    // The study is left unsaved (a stored study is opened, the program closes): its temporary
    // file is removed.
    void AbandonNewStudy();

    // The temporary report id of the new study waiting for its first save.
    std::optional<int> PendingReportId() const { return m_Pending; }

private:
    std::filesystem::path m_Folder;
    std::optional<int> m_Pending;
};
