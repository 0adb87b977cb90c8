// Runs the data-layer tests inside a QCoreApplication so that event loops, timers and queued
// deliveries work as they do in the application.
#include "app/support/test_environment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Tests run headless against the core and the fixtures of this build folder.
    vellumora::testing::setTestEnvironmentDefaults();
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    vellumora::exitAfterTeardown(status); // as the application leaves
}
