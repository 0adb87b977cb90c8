// Runs the interface tests inside a QGuiApplication on the offscreen platform, with the QML module
// of the interface linked in.
#include "support/build_tree.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

namespace {
void setDefault(const char* name, const QByteArray& value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}
} // namespace

int main(int argc, char** argv)
{
    const QByteArray build = QByteArray::fromStdString(vellumora::testing::buildDir().string());
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("VELLUMORA_CORE_DIR", build + "/bin");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
