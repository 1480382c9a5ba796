// The dialog tests need a QApplication and a private runtime folder for the work files.
#include "platform/testing/temp_env.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    static vz::test::TempHome home;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
