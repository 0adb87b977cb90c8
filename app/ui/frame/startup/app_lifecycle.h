#pragma once

#include <QObject>

namespace vellumora {

// The application's return to the foreground, as the operating system reports it.
class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Follows the application state of the running QGuiApplication.
    static AppLifecycle* forApplication(QObject* parent);

signals:
    void resumed();
};

} // namespace vellumora
