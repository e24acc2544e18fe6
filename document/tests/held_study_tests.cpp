// The open study as this workstation holds it: what it read or last stored, against which a save
// judges what was changed here and merges another workstation's values; a save whose answer was
// lost, settled once it turns out stored; and what the database lacks, each standing told once at
// each version, the record of one study saying nothing of the next.
#include "zave/document/held_study.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using S = HeldStudy::Standing;

CEstudios::RowStand Stand(S standing, int storedAs, const char* version)
{
    return {standing, QString::fromLatin1(version), storedAs};
}

struct Meeting {
    S standing;
    int storedAs;
    const char* version;
    bool atPrint;  // a print of a study Held or Other: what the database keeps later is told
    bool told;     // whether the user is told now
};

TEST(HeldStudy, EachStandingIsToldOnceAtEachVersion)
{
    const struct {
        const char* what;
        std::vector<Meeting> meetings;
    } cases[] = {
        {"a study gone, met on every road",
         {{S::Gone, 0, "", false, true}, {S::Gone, 0, "", false, false}, {S::Gone, 0, "", false, false}}},
        {"gone, then stored again elsewhere",
         {{S::Gone, 0, "", false, true}, {S::Gone, 5, "v5", false, true}, {S::Gone, 0, "", false, true}}},
        {"stored again elsewhere, whatever that row holds since",
         {{S::Gone, 5, "v5", false, true}, {S::Gone, 5, "v6", false, false}}},
        {"deleted, met on every road", {{S::Deleted, 0, "", false, true}, {S::Deleted, 0, "", false, false}}},
        {"put back twice to other versions",
         {{S::WentBack, 0, "v1", false, true},
          {S::WentBack, 0, "v1", false, false},
          {S::WentBack, 0, "v0", false, true}}},
        {"held between two meetings of one version",
         {{S::WentBack, 0, "v1", false, true}, {S::Held, 0, "v2", false, false}, {S::WentBack, 0, "v1", false, false}}},
        {"a later version printed, then lost",
         {{S::Other, 0, "v2", true, true}, {S::Other, 0, "v2", true, false}, {S::LostToOther, 0, "v2", false, true}}},
        {"later marks printed of the version held",
         {{S::Held, 0, "v1|m2", true, true}, {S::Held, 0, "v1|m2", true, false}, {S::Held, 0, "v1|m3", true, true}}},
        {"held or another's is told only at a print",
         {{S::Held, 0, "v1", false, false}, {S::Other, 0, "v2", false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldStudy held;
        for (const Meeting& m : c.meetings) {
            const bool toldNow = held.Meet(Stand(m.standing, m.storedAs, m.version));
            EXPECT_EQ(m.atPrint ? held.MeetLater(QString::fromLatin1(m.version)) : toldNow, m.told)
                << int(m.standing) << " " << m.version;
            EXPECT_EQ(held.Stand().standing, m.standing);
        }
    }
}

TEST(HeldStudy, WhatTheDatabaseLacksDecidesHowTheStudyGoes)
{
    const struct {
        S standing;
        int storedAs;
        bool notInDatabase;
        bool notUnderItsNumber;
        bool lacking;
    } cases[] = {
        {S::Held, 0, false, false, false},    {S::Other, 0, false, false, false},
        {S::Gone, 0, true, true, true},       {S::Gone, 5, false, true, true},  // stored again elsewhere
        {S::Deleted, 0, true, true, false},   {S::Deleted, 5, true, true, false},  // deleted here, stored since
        {S::WentBack, 0, false, false, true}, {S::LostToOther, 0, false, false, true},
    };
    for (const auto& c : cases) {
        HeldStudy held;
        held.Meet(Stand(c.standing, c.storedAs, "v"));
        EXPECT_EQ(held.NotInDatabase(), c.notInDatabase) << int(c.standing) << " " << c.storedAs;
        EXPECT_EQ(held.NotUnderItsNumber(), c.notUnderItsNumber) << int(c.standing) << " " << c.storedAs;
        EXPECT_EQ(held.ValuesLacking(), c.lacking) << int(c.standing) << " " << c.storedAs;
        EXPECT_EQ(held.Deleted(), c.standing == S::Deleted);
    }
}

TEST(HeldStudy, ARecordMadeAfreshForTheNextStudyTellsItsOwnStandings)
{
    HeldStudy held;
    EXPECT_TRUE(held.Meet(Stand(S::Gone, 0, "")));
    EXPECT_TRUE(held.MeetUnread());
    EXPECT_FALSE(held.MeetUnread());
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f1")));
    EXPECT_FALSE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f1")));
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f2")));
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Marks, QStringLiteral("f2")));
    EXPECT_TRUE(held.LetGo());
    EXPECT_FALSE(held.LetGo());
    // A save's question that said the values were lost is not said again by the next meeting.
    held.Told(Stand(S::LostToOther, 0, "v3"));
    EXPECT_FALSE(held.Meet(Stand(S::LostToOther, 0, "v3")));

    held = HeldStudy();
    EXPECT_EQ(held.Stand().standing, S::Held);
    EXPECT_FALSE(held.IsLetGo());
    EXPECT_TRUE(held.Meet(Stand(S::Gone, 0, "")));
    EXPECT_TRUE(held.MeetUnread());
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f1")));
}

HeldStudy::Values Version(const char* weight, std::vector<int> systolics)
{
    HeldStudy::Values v;
    v.study.m_strWeight = QString::fromLatin1(weight);
    v.study.m_nStudyType = 1;
    int time = 0;
    for (const int systolic : systolics) {
        TErgoEvent row;
        row.time = time;
        row.stage = time / 1000;
        row.name = "Stage";
        row.systolic = systolic;
        v.events.push_back(row);
        time += 1000;
    }
    return v;
}

HeldStudy::Values InFormat(HeldStudy::Values v, std::int16_t format)
{
    v.study.m_nSaveFormat = format;
    return v;
}

std::string Shown(const HeldStudy::Values& v)
{
    std::string shown = v.study.m_strWeight.toStdString();
    for (const TErgoEvent& row : v.events)
        shown += " " + std::to_string(row.systolic);
    return shown;
}

// What is changed here is judged against what was read or last stored: a save that wrote no rows
// leaves the record as read; one that wrote them makes it what it wrote. Without a record every
// value counts as changed here, and nothing is merged.
TEST(HeldStudy, WhatIsChangedHereIsJudgedAgainstWhatWasReadOrLastStored)
{
    HeldStudy held;
    EXPECT_TRUE(held.ChangedHere(Version("80", {120})));
    EXPECT_FALSE(held.Merge(Version("80", {120}), Version("80", {130}), false));
    TStudyData row;
    row.m_strRowVersion = QStringLiteral("v1");
    row.m_KnownVersions = {row.m_strRowVersion};
    held = HeldStudy(row);
    const HeldStudy::Values read = Version("80", {120, 140});
    held.Read(read, 900);
    EXPECT_FALSE(held.ChangedHere(Version("80.0", {120, 140}))) << "one weight as the row keeps it";
    EXPECT_TRUE(held.ChangedHere(Version("81", {120, 140})));
    TStudyData written = Version("80", {}).study;
    written.m_strRowVersion = QStringLiteral("v2");
    written.m_bRowVersionWrittenHere = true;
    held.Stored(written, Version("80", {120, 140}).events, false);
    EXPECT_FALSE(held.ChangedHere(Version("80", {120, 140})));
    // The rows as read, the signal held ending at 900: the digest the next save compares with.
    TStudyData s;
    held.IntoSave(s);
    EXPECT_EQ(s.m_strRowsDigest, StudyRowsDigest(read.study, read.events, 900, 900));
    EXPECT_TRUE(held.KnownVersions().count(QStringLiteral("v1")) && held.KnownVersions().count(QStringLiteral("v2")));
    EXPECT_TRUE(held.RowWrittenHere());
    written.m_strWeight = QStringLiteral("81");
    written.m_strRowsDigest = QStringLiteral("the rows as written");
    held.Stored(written, Version("81", {120, 141}).events, true);
    EXPECT_FALSE(held.ChangedHere(Version("81", {120, 141})));
    // Then as that save wrote them, to the end its recording had then.
    held.IntoSave(s);
    EXPECT_EQ(s.m_strRowsDigest, QStringLiteral("the rows as written"));
    EXPECT_EQ(s.m_strRowVersion, QStringLiteral("v2"));
}

// Values merged over the record, and a lost save settled once it turns out stored: the study takes
// what another workstation stored where nothing was changed here, and a value both changed is
// listed, ours or theirs as the answer says.
TEST(HeldStudy, AnotherWorkstationsValuesAreTakenWhereNothingWasChangedHere)
{
    const struct {
        const char* what;
        bool lostSave;
        HeldStudy::Values now, there;
        bool oursWhereBoth;
        const char* result;
        std::size_t both;
    } cases[] = {
        {"they changed stage 2, we the weight", false, Version("85", {120, 140}), Version("80", {120, 133}), false,
         "85 120 133", 0},
        {"both changed stage 2; No", false, Version("80", {120, 160}), Version("80", {120, 133}), false,
         "80 120 133", 1},
        {"both changed stage 2; Yes", false, Version("80", {120, 160}), Version("80", {120, 133}), true,
         "80 120 160", 1},
        // The lost save wrote weight 85 with their 133; here nothing was changed since.
        {"lost save stored, nothing changed since", true, Version("85", {120, 140}), Version("85", {120, 133}), false,
         "85 120 133", 0},
        {"lost save stored, stage 1 changed since", true, Version("85", {125, 140}), Version("85", {120, 133}), false,
         "85 125 133", 0},
        {"lost save stored, stage 2 changed since; Yes", true, Version("85", {120, 160}), Version("85", {120, 133}),
         true, "85 120 160", 1},
        {"lost save stored, saved now in another format", true, InFormat(Version("85", {120, 140}), 1),
         Version("85", {120, 133}), false, "85 120 133", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldStudy held{TStudyData()};
        held.Read(Version("80", {120, 140}), 0);
        zave::study_values::MergedStudyValues merged;
        if (c.lostSave) {
            TUnresolvedSave save;
            save.version = QStringLiteral("lost");
            held.Unresolved(save, Version("85", {120, 140}), c.there);
            EXPECT_TRUE(held.NotKnown());
            held.Stored(TStudyData(), c.there.events, true);
            held.TurnedOutStored();
            EXPECT_FALSE(held.NotKnown());
            EXPECT_TRUE(held.TurnedOutStoredNow());
            EXPECT_TRUE(held.KnownVersions().count(QStringLiteral("lost"))) << "its version is this study's own";
            merged = held.Settle(c.now, c.oursWhereBoth);
            held.Resolved();
            EXPECT_FALSE(held.UnresolvedSave());
        } else {
            const auto found = held.Merge(c.now, c.there, c.oursWhereBoth);
            ASSERT_TRUE(found);
            merged = *found;
        }
        EXPECT_EQ(Shown(merged.merged), c.result);
        EXPECT_EQ(merged.both.size(), c.both);
    }
}

}  // namespace
