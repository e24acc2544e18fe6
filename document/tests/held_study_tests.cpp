// The record of what this workstation holds of the open study that the database lacks: each
// standing is told once at each version, the record of one study says nothing of the next, and
// only the standings the database lacks values in let the study go on a No.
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

}  // namespace
