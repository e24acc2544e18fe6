#include <QApplication>
#include <gtest/gtest.h>

#include "zave/testing/temp_data_root.h"

#include <clocale>

// Widget tests run offscreen; CTest sets QT_QPA_PLATFORM, a direct run gets the same default.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Every test program starts on a data root of its own, so nothing reaches the user's.
    zave::testing::TempDataRoot dataRoot;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
