#include "capture/relay/gray_bmp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The capture logic needs an event loop but no window system.
int main(int argc, char** argv)
{
    // Before scancore is first used: it then drives the simulated scanner.
    setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
    QCoreApplication app(argc, argv);
    // Stored pixels are compared with the library's; one test turns the tone curve on.
    vz::capture::enhancementSwitch = 0;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
