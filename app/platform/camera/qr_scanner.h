#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QVideoSink;

namespace vellumora {

// A camera that reports the QR codes it sees. Reports come on the event loop; frames are decoded
// away from it.
class QrScanner : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the camera; completes once it was asked to run, raises when it cannot start.
    virtual QCoro::Task<void> start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // Where the frames are shown (none: not shown).
    virtual void setPreview(QVideoSink* sink) = 0;

signals:
    void runningChanged(bool running);
    // The texts of the codes found in one frame.
    void detected(const QStringList& codes);
    // The scanner's own failure after it started, as the name of its error code.
    void failed(const QString& errorName);
};

// Makes a scanner with default settings; raises when the camera cannot be set up.
using QrScannerFactory = std::function<std::unique_ptr<QrScanner>()>;

} // namespace vellumora
