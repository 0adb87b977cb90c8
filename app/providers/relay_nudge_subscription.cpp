/*
 * Connects an owner object to the core's relay nudges through a stream slot that the caller keeps.
 * An old stream is cancelled and dropped before the new one is opened and listened to. Events then
 * run the callback, while errors only reach the debug log.
 */
#include "providers/relay_nudge_subscription.h"

#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_relay.h"

#include <QDebug>
#include <QPointer>

namespace vellumora {

void subscribeRelayNudges(std::optional<native::CoreStream<protocol::CoreNudgeEvent>>& stream,
                          QObject* owner, const QString& name, std::function<void()> onNudge)
{
    if (stream)
        stream->cancel();
    stream.reset();
    try {
        stream = native::subscribeRelayNudges();
        QPointer<QObject> alive(owner);
        stream->listen(
            [alive, onNudge = std::move(onNudge)](const protocol::CoreNudgeEvent&) {
                if (alive)
                    onNudge();
            },
            [name](std::exception_ptr error) {
                qDebug().noquote()
                    << name + ": nudge stream error: " + ffi_policy::errorText(std::move(error));
            });
    } catch (const std::exception& e) {
        // listen() can throw after the slot was filled, so it is emptied here too.
        stream.reset();
        qDebug().noquote() << name + ": failed to subscribe to nudge stream: " +
                                  QString::fromStdString(e.what());
    }
}

} // namespace vellumora
