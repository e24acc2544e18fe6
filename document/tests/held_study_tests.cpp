// The record of what this workstation holds of the open study that the database lacks: each
// standing is told once at each version, the record of one study says nothing of the next, and
// only the standings the database lacks values in let the study go on a No.
#include "zave/document/held_study.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Meeting {
    HeldStanding standing;
    const char* version;
    bool told;  // whether the user is told now
};

TEST(HeldStudy, EachStandingIsToldOnceAtEachVersion)
{
    using S = HeldStanding;
    const struct {
        const char* what;
        std::vector<Meeting> meetings;
    } cases[] = {
        {"a study gone, met on every road", {{S::Gone, "", true}, {S::Gone, "", false}, {S::Gone, "", false}}},
        {"gone, then stored again elsewhere", {{S::Gone, "", true}, {S::StoredElsewhere, "", true}, {S::Gone, "", true}}},
        {"put back twice to other versions", {{S::WentBack, "v1", true}, {S::WentBack, "v1", false}, {S::WentBack, "v0", true}}},
        {"in step between two meetings of one version", {{S::WentBack, "v1", true}, {S::InStep, "v2", false}, {S::WentBack, "v1", false}}},
        {"a later version printed, then lost", {{S::Later, "v2", true}, {S::Later, "v2", false}, {S::LostToOther, "v2", true}}},
        {"in step is never told", {{S::InStep, "v1", false}, {S::InStep, "v2", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldStudy held;
        for (const Meeting& m : c.meetings) {
            EXPECT_EQ(held.Meet(m.standing, QString::fromLatin1(m.version)), m.told) << int(m.standing) << " " << m.version;
            EXPECT_EQ(held.Standing(), m.standing);
        }
    }
}

TEST(HeldStudy, WhatTheDatabaseLacksDecidesHowTheStudyGoes)
{
    using S = HeldStanding;
    const struct {
        S standing;
        bool notInDatabase;
        bool lacking;
    } cases[] = {
        {S::InStep, false, false},    {S::Later, false, false},      {S::Gone, true, true},       {S::StoredElsewhere, false, true},
        {S::WentBack, false, true},   {S::LostToOther, false, true}, {S::ReadLost, false, true},
    };
    for (const auto& c : cases) {
        HeldStudy held;
        held.Meet(c.standing, QStringLiteral("v"));
        EXPECT_EQ(held.NotInDatabase(), c.notInDatabase) << int(c.standing);
        EXPECT_EQ(held.ValuesLacking(), c.lacking) << int(c.standing);
    }
}

TEST(HeldStudy, ARecordMadeAfreshForTheNextStudyTellsItsOwnStandings)
{
    HeldStudy held;
    EXPECT_TRUE(held.Meet(HeldStanding::Gone));
    EXPECT_TRUE(held.MeetUnread());
    EXPECT_FALSE(held.MeetUnread());
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f1")));
    EXPECT_FALSE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f1")));
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f2")));
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Marks, QStringLiteral("f2")));
    // A save's question that said the values were lost is not said again by the next meeting.
    held.Told(HeldStanding::LostToOther, QStringLiteral("v3"));
    EXPECT_FALSE(held.Meet(HeldStanding::LostToOther, QStringLiteral("v3")));

    held = HeldStudy();
    EXPECT_TRUE(held.Meet(HeldStanding::Gone));
    EXPECT_TRUE(held.MeetUnread());
    EXPECT_TRUE(held.MeetSideLack(StudySideKind::Findings, QStringLiteral("f1")));
}

}  // namespace
