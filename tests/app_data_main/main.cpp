// Runs the data-layer tests inside a QCoreApplication so that event loops, timers and queued
// deliveries work as they do in the application.
#include "support/build_tree.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
void setDefault(const char* name, const QByteArray& value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}
} // namespace

int main(int argc, char** argv)
{
    // Tests run headless against the core and the fixtures of this build folder.
    const QByteArray build = QByteArray::fromStdString(vellumora::testing::buildDir().string());
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("VELLUMORA_CORE_DIR", build + "/bin");
    setDefault("VELLUMORA_FIXTURES", build + "/tests/fixtures");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
