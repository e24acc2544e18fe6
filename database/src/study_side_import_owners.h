#pragma once
// The start's import: whose each candidate is, and what of it the database takes in, in the
// import's transaction.

#include "study_side_import_files.h"
#include "zave/database/working_copy_book.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace side_import {

// What names a study to the user, and what the program typed for it.
struct TStudyFacts {
    QString patient;
    QString date;
    TStudyTyped typed;
};

// What the database keeps of one kind for one study, as far as this import has seen it.
struct TKept {
    bool loaded = false;
    int rows = 0;          // of any mark
    SideFiles files;       // under the study's mark
    QString version;       // theirs
    const TCandidate* source = nullptr;  // the candidate this import took in for it
    bool Whole() const { return rows == int(files.size()); }
};

class CImport {
public:
    CImport(CZaveDatabase& db, const TSideDataFolders& folders, const CWorkingCopyBook& book)
        : m_db(db), m_folders(folders), m_book(book)
    {
    }

    // Decides each candidate's outcome and writes what is imported, in the caller's
    // transaction. Throws CDBException.
    void Run(std::vector<TCandidate>& candidates);

    // What names the study to the user and what the program typed for it (read once).
    const TStudyFacts& Facts(int studyId);

private:
    enum class Held { Yes, NotOurs, NotNow };
    enum class Decision { Same, Write, CountsAsTaken, KeepAside, Differs };

    // Names the candidate's study (its owner), or gives it its outcome when none can be.
    void Own(TCandidate& candidate, const std::map<int, QString>& markOf,
             const std::map<QString, std::vector<int>>& rowsWith);
    TKept& Kept(int studyId, const QString& mark, StudySideKind kind);
    Held TakeRow(int studyId, const QString& mark);
    bool Blank(const SideFiles& files, int studyId);
    Decision Decide(const TCandidate& candidate, const TKept& kept);
    void Offer(TCandidate& candidate);

    CZaveDatabase& m_db;
    const TSideDataFolders& m_folders;
    const CWorkingCopyBook& m_book;
    std::map<std::pair<int, StudySideKind>, TKept> m_kept;
    std::map<int, TStudyFacts> m_facts;
    std::set<int> m_taken;
    std::set<int> m_notNow;
    bool m_fileHeld = false;
};

}  // namespace side_import
