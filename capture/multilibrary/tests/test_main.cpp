#include "capture/relay/gray_bmp.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Stored pixels are compared with the library's; one test turns the tone curve on.
    vz::capture::enhancementSwitch = 0;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
