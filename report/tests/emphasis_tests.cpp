// Hover emphasis of the form's buttons.

#include "zave/lodamir/emphasis.h"

#include <gtest/gtest.h>

using namespace zave::report;

TEST(Emphasis, OneBoldButtonPerGroupAndAreasMakeTheirGroupsRegular)
{
    Emphasis e;
    EXPECT_TRUE(e.PointerOver(QStringLiteral("sb_Fraca")));
    EXPECT_TRUE(e.PointerOver(QStringLiteral("sb_Boa")));
    EXPECT_EQ(e.Bold(), std::set<QString>{QStringLiteral("sb_Boa")});
    // The capacity group has no area: leaving it changes nothing.
    EXPECT_FALSE(e.PointerOver(QStringLiteral("gb_CapacidadFisica")));
    EXPECT_TRUE(e.IsBold(QStringLiteral("sb_Boa")));

    e.PointerOver(QStringLiteral("sbIncluirArritmias"));
    e.PointerOver(QStringLiteral("sbConca_Positiva"));
    e.PointerOver(QStringLiteral("sbConca_Y_Horizontal"));
    EXPECT_EQ(e.Bold().size(), 4u);
    // The analysis tab's free area clears group 3 only.
    EXPECT_TRUE(e.PointerOver(QStringLiteral("ts_Analise")));
    EXPECT_FALSE(e.IsBold(QStringLiteral("sbIncluirArritmias")));
    EXPECT_TRUE(e.IsBold(QStringLiteral("sbConca_Positiva")));
    EXPECT_TRUE(e.IsBold(QStringLiteral("sbConca_Y_Horizontal")));
    // Any of the four analysis group boxes clears groups 3, 4 and 5.
    e.PointerOver(QStringLiteral("sbApagarDisturbios"));
    EXPECT_TRUE(e.PointerOver(QStringLiteral("gb_AnalisisT")));
    EXPECT_EQ(e.Bold(), std::set<QString>{QStringLiteral("sb_Boa")});

    EXPECT_TRUE(Emphasis::IsButton(QStringLiteral("sbIncluirMotivo")));
    EXPECT_FALSE(Emphasis::IsButton(QStringLiteral("sb_MotivoDelete")));
    EXPECT_TRUE(Emphasis::IsArea(QStringLiteral("dbm_ECG_AntesTeste")));
}
