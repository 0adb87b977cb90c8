#include "src/native/native_lib.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vellumora");
    QApplication::setOrganizationName("Vellumora");

    QString status;
    try {
        vellumora::native::NativeLib::instance().init();
        status = QObject::tr("Native core loaded.");
    } catch (const std::exception& e) {
        qDebug().noquote() << "FFI Initialization Error: " + QString::fromStdString(e.what());
        status = QObject::tr("Native core unavailable: %1").arg(QString::fromStdString(e.what()));
    }

    QMainWindow window;
    window.setWindowTitle("Vellumora");
    auto* label = new QLabel(status);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    window.setCentralWidget(label);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
