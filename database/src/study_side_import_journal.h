#pragma once
// The journal of the start's import: what it moves, what it took in and removes, and which
// working copies it leaves, written before its commit and done after it (also by a later start,
// when a stop came between).
//
// A text file, a line each, every field percent-encoded (UTF-8) and one space between them:
//   zave-side-data-import 1
//   move <kind> <from> <to> <why>                          moved aside, not imported
//   aside <from> <to> <study id> <patient> <date>          findings kept beside the study's
//   taken <kind> <study id> <mark> <digest> <path> <file|record>
//                                                          taken in for that study: the file and
//                                                          then its record go, or its record only
//   copy <kind> <study id> <mark> <digest> <version> <path>
//                                                          a working copy left in place, with the
//                                                          version it holds (an earlier version's
//                                                          line adds the order of that version)
//   forget <kind> <study id>                               a working copy no longer there

#include "zave/database/study_side_import.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TPlannedMove {
    bool findingsAside = false;  // kept beside the study's findings; otherwise moved aside, not imported
    StudySideKind kind = StudySideKind::Findings;
    std::filesystem::path from;
    std::filesystem::path to;
    QString why;                 // not imported: why
    TFindingsKeptAside aside;    // kept aside: the study (keptAs is `to`)
};

// A file (or late-potential folder) the import took in for a study, removed after the commit:
// the file first, then its record, so that it is never found again without the record that names
// its study; or, where it stays as its own study's working copy, its record only.
struct TPlannedRemoval {
    StudySideKind kind = StudySideKind::Findings;
    int studyId = 0;
    QString studyMark;
    QString digest;  // of its bytes as taken in (KindDigestOf)
    std::filesystem::path path;
    bool fileStays = false;
};

struct TPlannedCopy {
    StudySideKind kind = StudySideKind::Findings;
    int studyId = 0;
    QString studyMark;
    QString digest;   // of its files (KindDigestOf)
    QString version;  // the version the database keeps of that kind
    std::filesystem::path path;
};

struct TSideImportJournal {
    std::vector<TPlannedMove> moves;
    std::vector<TPlannedRemoval> removals;
    std::vector<TPlannedCopy> copies;
    std::vector<std::pair<StudySideKind, int>> forget;
};

std::string EncodeSideImportJournal(const TSideImportJournal& journal);
// Nothing, with `why`, for bytes that are not a journal this version writes whole.
std::optional<TSideImportJournal> DecodeSideImportJournal(std::string_view bytes, QString* why);

// The longest journal read: far more than a workstation's folders ever plan.
inline constexpr std::size_t kLongestSideImportJournal = 256u << 20;
