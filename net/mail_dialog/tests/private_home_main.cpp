// main() of the tests that run Qt beside loopback peers: a private config and
// runtime folder (the data-protection key lives there), no session bus, no GL.
#include "net/tests/record_fixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    static vz::nettest::TempFolder home;
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    // Both only leave allocations of system libraries behind that LeakSanitizer would report.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
