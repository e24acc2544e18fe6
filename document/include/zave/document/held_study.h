#pragma once
// What this workstation holds of the open study that the database lacks, and what its user was
// told of it: one record for the study open now. A new study, Open Study and every save that
// stores the study start it afresh, so that each study, and each new standing of it, is told once.
//
// Every road that meets the database with the open study (a save, a print or preview and the
// print menu, Open Study of that study or another, File > New, closing the program) meets it
// through CMervaneDoc::CheckHeldStudy, which reads how the database stands and tells what this
// record says is new. Which standing leads to which words, and what each road then does:
//
//   Deleted          no row holds the study, and the database records that a workstation deleted it
//                    on purpose (Delete Study Data): "Study ... was deleted at another workstation on
//                    ..." and that its save asks first (6971, 6972), once. Its save, and its going,
//                    ask whether to store it again (6974), No by default: No lets it go (StudyLetGo,
//                    its working copies aside), Yes stores it again as a new study. Where this
//                    workstation deleted it, nothing is told; it goes unasked unless it was changed
//                    here since, and a save asks the same question (6973, 6974).
//   Gone             no row holds the study, and no deletion of it is recorded (put back from a copy
//                    taken before it was stored): "The database no longer holds study ..." and that a save stores it
//                    again (6891, 6930). The study counts as changed and as never stored: the going
//                    asks as for a study never stored, and No asks once more before its recording is
//                    lost; its save stores it as a new study.
//   StoredElsewhere  no row of its number holds it: another workstation stored it again under
//                    another number: "... another workstation stored it again, as study N" (6938,
//                    6939). As WentBack: its save stores what was changed here into that study,
//                    asking first about a value both changed; it is never stored twice.
//   WentBack         the database holds an earlier version this workstation read or wrote (put back):
//                    "... it holds earlier values than this workstation:" and the values (6892, 6931).
//                    The study counts as changed; the going's question says that No lets the values
//                    go (6937), and closing without a save says so (6936). Its save stores them.
//   LostToOther      the version saved here was lost to a put-back, and another workstation stored
//                    its own since: which came later cannot be told (6888, the values, 6889). As
//                    WentBack; the save asks before it replaces the other's.
//   ReadLost         the same of a version this workstation only read (6934, 6935). As WentBack.
//   Later            a print only: another workstation stored a later version. The paper shows the
//                    values held here: it says so first, with those that differ, and that opening the
//                    study again shows the stored ones (6894, 6933), or, where they were changed here,
//                    that the save asks before it replaces the other's (6893, 6932). Nothing lacks.
//
// Beside the standing: the database could not be read (6890, once for the study; values saved here
// then count as changed), and, at a print, a kind of what the study keeps beside its rows that the
// database does not keep as this workstation's copy holds it (6923, once for each version the
// database keeps; the study counts as changed and its save stores the copy). A print writes
// nothing; nor does the going before its question.

#include "zave/database/study_side_data.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <utility>

// How the study's values held here stand to what the database keeps of them.
enum class HeldStanding {
    InStep,           // the database keeps them as they are here, or a later version
    Gone,             // no row holds the study, and no deletion of it is recorded
    Deleted,          // no row holds the study, which a workstation deleted on purpose
    StoredElsewhere,  // no row of its number; another workstation stored it again under another
    WentBack,         // an earlier version of this workstation's
    LostToOther,      // the version saved here lost to a put-back; another workstation's since
    ReadLost,         // the version read here lost to a put-back; another workstation's since
    Later,            // another workstation's later version, where a print shows other values
};

class HeldStudy {
public:
    // The database read now stands so, its row at `version` (empty where the row is gone): true
    // where the user is to be told now, as this standing was not told yet at this version.
    bool Meet(HeldStanding standing, const QString& version = QString());
    // The same standing was told another way (a save's question said it): not told again.
    void Told(HeldStanding standing, const QString& version);
    // The database could not be read: true the first time for this study.
    bool MeetUnread();
    // At a print, the database keeps another version of a kind than this workstation's copy holds
    // (`version`, the database's): true where that is to be told now.
    bool MeetSideLack(StudySideKind kind, const QString& version);

    // A deletion of the study recorded in the database: when, and whether this workstation made it.
    struct Deletion {
        QDateTime when;
        bool here = false;
    };
    // As Meet(Deleted), keeping the deletion.
    bool MeetDeleted(const Deletion& deletion);
    const std::optional<Deletion>& DeletionMet() const { return m_Deletion; }
    // The study goes unsaved, its working copies aside: true the first time for this study.
    bool LetGo() { return !std::exchange(m_LetGo, true); }
    bool IsLetGo() const { return m_LetGo; }

    HeldStanding Standing() const { return m_Standing; }
    // No row holds the study: it goes and is saved as one never stored (a deleted one only where
    // the user agrees).
    bool NotInDatabase() const { return m_Standing == HeldStanding::Gone || m_Standing == HeldStanding::Deleted; }
    // The row of the study's number does not hold it (none does, or another workstation stored it
    // again under another number): nothing under that number is the study's.
    bool NotUnderItsNumber() const { return NotInDatabase() || m_Standing == HeldStanding::StoredElsewhere; }
    // The database lacks the version of the values held here: a No lets them go.
    bool ValuesLacking() const;

private:
    HeldStanding m_Standing = HeldStanding::InStep;
    std::optional<std::pair<HeldStanding, QString>> m_Told;
    bool m_UnreadTold = false;
    std::optional<Deletion> m_Deletion;
    bool m_LetGo = false;
    std::map<StudySideKind, QString> m_SideTold;
};
