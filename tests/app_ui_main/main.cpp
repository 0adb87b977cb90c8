// Runs the interface tests inside a QApplication (the charts need one) on the offscreen platform,
// with the QML module of the interface linked in.
#include "app/support/test_environment.h"

#include <QApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

int main(int argc, char** argv)
{
    vellumora::testing::setTestEnvironmentDefaults();
    int status = 0;
    {
        QApplication app(argc, argv);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    vellumora::exitAfterTeardown(status); // as the application leaves
}
