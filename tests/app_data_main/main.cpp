// Runs the data-layer tests inside a QCoreApplication so that event loops, timers and queued
// deliveries work as they do in the application.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
