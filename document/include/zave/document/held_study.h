#pragma once
// What this workstation holds of the open study that the database lacks, and what its user was
// told of it: one record for the study open now. A new study, Open Study and every save that
// stores the study start it afresh, so that each study, and each new standing of it, is told once.
//
// Every road that meets the database with the open study (a save, a print or preview and the
// print menu, Open Study of that study or another, File > New, closing the program) meets it
// through CMervaneDoc::CheckHeldStudy, which reads how it stands (CEstudios::StandOfRow) and tells
// what this record says is new. What the user is told of each standing, and what the roads do:
//
//   Held         nothing (nor of WentBack or LostToOther whose values differ in nothing from these);
//                a print tells a later version of the marks or measured beats as Other.
//   Other        nothing lacks: another workstation's later version is stored. A print shows the
//                values held here and says so first, with those that differ, and that opening the
//                study again shows the stored ones (6894, 6933), or, where they were changed here,
//                that the save asks before it replaces the other's (6893, 6932).
//   Gone         "The database no longer holds study ..." and that a save stores it again (6891,
//                6930). The study counts as changed and as never stored: the going asks as for a
//                study never stored, and No asks once more before its recording is lost; its save
//                stores it as a new study. Stored again by another workstation (storedAs), told anew:
//                "... another workstation stored it again, as study N" (6938, 6939); as WentBack, its
//                save stores what was changed here into that study, asking first about a value both
//                changed; it is never stored twice.
//   Deleted      "Study ... was deleted at another workstation on ..." and that its save asks first
//                (6971, 6972). Its save, and its going, ask whether to store it again (6974), No by
//                default: No lets it go (StudyLetGo, its working copies aside), Yes stores it again
//                as a new study. Where this workstation deleted it, nothing is told; it goes unasked
//                unless it was changed here since, and a save asks the same question (6973, 6974).
//   WentBack     "... it holds earlier values than this workstation:" and the values (6892, 6931).
//                The study counts as changed; the going's question says that No lets the values go
//                (6937), and closing without a save says so (6936). Its save stores them.
//   LostToOther  the version saved here was lost to a put-back, and another workstation stored its
//                own since: which came later cannot be told (6888, the values, 6889); of a version
//                only read here, 6934 and 6935. As WentBack; the save asks before it replaces the
//                other's.
//
// Beside the standing: the database could not be read (6890, once for the study; values saved here
// then count as changed), and, at a print, a kind of what the study keeps beside its rows that the
// database does not keep as this workstation's copy holds it (6923, once for each version the
// database keeps; the study counts as changed and its save stores the copy). A print writes
// nothing; nor does the going before its question.

#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"

#include <QString>

#include <map>
#include <optional>
#include <tuple>
#include <utility>

class HeldStudy {
public:
    using Standing = CEstudios::RowStanding;

    // The database read now stands so: true where the user is to be told now, as this standing
    // was not told yet at this version (a study gone: at all). Held and Other are never told.
    bool Meet(const CEstudios::RowStand& stand);
    // The same standing was told another way (a save's question said it): not told again.
    void Told(const CEstudios::RowStand& stand);
    // At a print of a study Held or Other, the database keeps a later version than the paper shows
    // (`version`, of the values and of what the study keeps beside them): true where that is to be
    // told now.
    bool MeetLater(const QString& version);
    // The database could not be read: true the first time for this study.
    bool MeetUnread() { return !std::exchange(m_UnreadTold, true); }
    // At a print, the database keeps another version of a kind than this workstation's copy holds
    // (`version`, the database's): true where that is to be told now.
    bool MeetSideLack(StudySideKind kind, const QString& version);
    // The study goes unsaved, its working copies aside: true the first time for this study.
    bool LetGo() { return !std::exchange(m_LetGo, true); }
    bool IsLetGo() const { return m_LetGo; }

    // How the database stood when last met (Held before).
    const CEstudios::RowStand& Stand() const { return m_Stand; }
    bool Deleted() const { return m_Stand.standing == Standing::Deleted; }
    // The row of the study's number does not hold it: nothing under that number is the study's.
    bool NotUnderItsNumber() const { return Deleted() || m_Stand.standing == Standing::Gone; }
    // No row holds the study (or it was deleted on purpose): it goes and is saved as one never
    // stored (a deleted one only where the user agrees).
    bool NotInDatabase() const { return Deleted() || (NotUnderItsNumber() && m_Stand.storedAs == 0); }
    // The database lacks the version of the values held here: a No lets them go. A study deleted
    // on purpose is asked whether to store it again instead.
    bool ValuesLacking() const
    {
        return !Deleted() && m_Stand.standing != Standing::Held && m_Stand.standing != Standing::Other;
    }

private:
    // What the user was told last: the standing, whether another row holds the study (Gone), and
    // the version (none where its own row is gone).
    using Telling = std::tuple<Standing, bool, QString>;
    static Telling TellingOf(const CEstudios::RowStand& stand);
    bool Tell(const Telling& telling);

    CEstudios::RowStand m_Stand{Standing::Held, std::nullopt};
    std::optional<Telling> m_Told;
    bool m_UnreadTold = false;
    bool m_LetGo = false;
    std::map<StudySideKind, QString> m_SideTold;
};
