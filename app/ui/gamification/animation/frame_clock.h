#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QQuickWindow;

namespace vellumora {

// The time the celebration overlays animate by: one tick per displayed frame. Overlays hold
// the clock while they play, so that frames keep coming; a still window draws nothing.
class FrameClock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Milliseconds since the clock was made.
    virtual double nowMs() const = 0;
    // An overlay starts or stops needing frames.
    void hold();
    void release();
    int holders() const { return holders_; }

signals:
    void ticked();

protected:
    virtual void framesWanted(bool wanted) { Q_UNUSED(wanted); }

private:
    int holders_ = 0;
};

// Ticks after the window animated each frame (its `afterAnimating`), and asks the window for the
// next frame while anyone holds the clock. Without a window a 16 ms timer stands in.
class WindowFrameClock : public FrameClock
{
    Q_OBJECT

public:
    explicit WindowFrameClock(QObject* parent = nullptr);

    void attach(QQuickWindow* window);
    double nowMs() const override;

protected:
    void framesWanted(bool wanted) override;

private:
    void onFrame();

    QElapsedTimer elapsed_;
    QPointer<QQuickWindow> window_;
    QTimer fallback_;
};

} // namespace vellumora
