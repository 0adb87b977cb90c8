/*
 * Creates a lifecycle object that emits resumed() when the application becomes active after being
 * in another state.
 */
#include "ui/frame/startup/app_lifecycle.h"

#include <QGuiApplication>

namespace vellumora {

AppLifecycle* AppLifecycle::forApplication(QObject* parent)
{
    auto* lifecycle = new AppLifecycle(parent);
    // Shared with the handler, which outlives this call. Starting from the current state means an
    // application already active is not reported as resumed.
    auto previous = std::make_shared<Qt::ApplicationState>(QGuiApplication::applicationState());
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, lifecycle,
                     [lifecycle, previous](Qt::ApplicationState state) {
                         const bool back =
                             state == Qt::ApplicationActive && *previous != Qt::ApplicationActive;
                         *previous = state;
                         if (back)
                             emit lifecycle->resumed();
                     });
    return lifecycle;
}

} // namespace vellumora
