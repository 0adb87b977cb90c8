/*
 * Watches events application-wide and turns a press arriving at a window into one signal, letting
 * the event go on.
 */
#include "ui/elements/layout/pointer_presses.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace vellumora {

PointerPresses::PointerPresses(QObject* parent) : QObject(parent)
{
    // Removed again when this object goes.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool PointerPresses::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // An application filter sees the same press again for the items it is delivered to; only the
    // window's copy counts.
    if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) &&
        qobject_cast<QWindow*>(watched))
        emit pressed();
    return false;
}

} // namespace vellumora
