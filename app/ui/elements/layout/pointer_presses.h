#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// Tells the views that a button of the mouse, or a finger, went down in one of the
// application's windows, before the press reaches any item. The tool tips close on it: a tap
// on a control is no hover, and the tip it opened would otherwise stay drawn (over the next
// page, too) until the pointer happened to leave the control. A singleton of the engine.
class PointerPresses : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PointerPresses(QObject* parent = nullptr);

signals:
    void pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vellumora
