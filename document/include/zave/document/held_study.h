#pragma once
// The open study as this workstation holds it against the database: what it read or last stored
// (the record every save judges what was changed here by, and merges another workstation's values
// over), the versions of its row read or written here, a save whose answer was lost, and how the
// database stands and what the user was told of it. The document's values change only by the
// user's hand, a save that stored them or an opening; this record follows. A new study and Open
// Study start it afresh; a stored save starts its standing afresh, so each is told once.
//
// Every road that meets the database with the study (a save, a print or preview, Open Study, File >
// New, closing) meets it through CMervaneDoc::CheckHeldStudy. Of each standing (CEstudios::RowStanding):
//   Held, Other  nothing lacks; a print tells a later version stored elsewhere, and shows this one.
//   Gone         told once; the study counts as changed and never stored, and its save stores it anew
//                (into the row another workstation stored it again in, where one did: storedAs).
//   Deleted      told once (not where this workstation deleted it and changed nothing since); its
//                save, and so its going, first asks whether to store it again: Yes, No (it goes and
//                closes) or Cancel (it stays as it is).
//   WentBack,    told once with the values the database lacks, unless none differ; the study counts
//   LostToOther  as changed, and its save stores them, asking first where another workstation's
//                version may be the later one.
// A database that cannot be read, and at a print a part kept beside the rows that the database
// does not keep as held here, are told once too. A print writes nothing; nor does a going before
// its question. Nothing here needs a window or a database: the document reads and asks.

#include "zave/database/study_records.h"
#include "zave/database/study_side_data.h"
#include "zave/document/study_values_merge.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class HeldStudy {
public:
    using Standing = CEstudios::RowStanding;
    using Values = zave::study_values::StudyValuesVersion;

    // A new study: nothing read, nothing stored.
    HeldStudy() = default;
    // ---- what this workstation read of the study, or last stored ----
    // Open Study read the study's row (`row`, with the versions GetStudyData4 gives): everything
    // starts afresh from it. Read then takes the values as the opened study holds them, its signal
    // ending at `recordingEnd`: what is changed here is judged against them from now on.
    explicit HeldStudy(const TStudyData& row);
    void Read(const Values& values, DWORD recordingEnd);
    // A save stored `written` (the record as the writer left it) and `events`: the versions it
    // wrote are known, its values become the record where it wrote the rows, and the standing
    // starts afresh.
    void Stored(const TStudyData& written, const std::vector<TErgoEvent>& events, bool rowsWritten);
    // What a save of the study carries of the record into `s`: the versions of its row, and what
    // its rows hold as read or last stored (StudyRowsDigest: a save that would write the same
    // writes none of them).
    void IntoSave(TStudyData& s) const;
    // Whether `now`, the values a save would write, differ from the record (true without one).
    bool ChangedHere(const Values& now) const;
    // `now` merged over the record with `there`, the values the database keeps, stored elsewhere
    // since: nothing without a record, or where the two cannot be merged value by value.
    std::optional<zave::study_values::MergedStudyValues> Merge(const Values& now, const Values& there,
                                                                bool oursWhereBoth) const;
    const std::set<QString>& KnownVersions() const { return m_Known; }
    bool RowWrittenHere() const { return m_WrittenHere; }
    bool HasRowVersion() const { return !m_RowVersion.isEmpty(); }

    // ---- a save whose answer was lost ----
    // It wrote `written` (its values as stored, should it turn out stored); `held` is what this
    // workstation holds meanwhile, with the format its user chose for that save; the next save
    // finds out first. Its version is this study's own, whatever became of it.
    void Unresolved(TUnresolvedSave save, const Values& held, const Values& written);
    const std::optional<TUnresolvedSave>& UnresolvedSave() const { return m_Unresolved; }
    const Values& UnresolvedHeld() const { return m_UnresolvedHeld; }
    const Values& UnresolvedWritten() const { return m_UnresolvedWritten; }
    // Whether the server has not said yet whether it was stored.
    bool NotKnown() const { return m_Unresolved && !m_UnresolvedStored; }
    // It turned out stored: the study is adopted as it stored it (Stored), and Settle then says
    // what the study shows of it.
    void TurnedOutStored();
    bool TurnedOutStoredNow() const { return m_Unresolved && m_UnresolvedStored; }
    // What the study shows once such a save is settled: the values it stored, where nothing was
    // changed here since it was made (`now`: what is held now); a value changed here since that
    // the save stored otherwise (another workstation's, taken in) is both changed (`both`).
    zave::study_values::MergedStudyValues Settle(const Values& now, bool oursWhereBoth) const;
    // Settled, or not stored: nothing is pending.
    void Resolved();

    // ---- how the database stands, and what the user was told of it ----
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
    bool MeetUnread() { return TellOnce(kUnread, {}); }
    // At a print, the database keeps another version of a kind than this workstation's copy holds
    // (`version`, the database's): true where that is to be told now.
    bool MeetSideLack(StudySideKind kind, const QString& version);
    // The study goes unsaved, its working copies aside: true the first time for this study.
    bool LetGo() { return TellOnce(kLetGo, {}); }
    bool IsLetGo() const { return m_Told.count(kLetGo) > 0; }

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
    // What the user was told last of each subject: the study's standing (with whether another row
    // holds it, and the version: none where its own row is gone), that the database cannot be read,
    // that the study goes unsaved, and of each part kept beside the rows (kSide + its kind) the
    // version the database keeps. Each is told once, until what there is to tell of it changes.
    using Telling = std::tuple<int, bool, QString>;
    enum Subject { kStanding, kUnread, kLetGo, kSide };
    static Telling TellingOf(const CEstudios::RowStand& stand);
    bool TellOnce(int subject, Telling telling);

    // The record: the values and the digest of the rows as they were stored, the version of the
    // study's row then, whether this workstation's save wrote it, whether the database's history
    // held its save when it was read, and every version read or written here.
    std::optional<Values> m_Values;
    QString m_RowsDigest;
    QString m_RowVersion;
    bool m_WrittenHere = false;
    bool m_Recorded = false;
    std::set<QString> m_Known;
    // A save whose answer was lost, what it was made from and what it wrote; whether it turned
    // out stored.
    std::optional<TUnresolvedSave> m_Unresolved;
    Values m_UnresolvedHeld;
    Values m_UnresolvedWritten;
    bool m_UnresolvedStored = false;

    CEstudios::RowStand m_Stand{Standing::Held, std::nullopt};
    std::map<int, Telling> m_Told;
};
