#include <gtest/gtest.h>

#include "zave/testing/temp_data_root.h"

#include <clocale>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    // Every test program starts on a data root of its own, so nothing reaches the user's.
    zave::testing::TempDataRoot dataRoot;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
