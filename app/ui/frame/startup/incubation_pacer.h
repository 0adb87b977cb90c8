#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

namespace vellumora {

// Builds what QML creates asynchronously (the window's first page, the library's books tab and
// first view of the books) in slices of at most `sliceMs` of the interface thread, one slice a
// turn of the event loop: input, timers and frames get their turn between slices, and the whole
// is done about as soon as in one go. (The window's own controller builds 10 ms and then waits
// 5 ms for its next slice.)
class IncubationPacer : public QObject, public QQmlIncubationController
{
public:
    explicit IncubationPacer(int sliceMs, QObject* parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void slice();

    QTimer next_;
    int sliceMs_;
};

} // namespace vellumora
