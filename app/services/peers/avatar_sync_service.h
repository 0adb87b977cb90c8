#pragma once

#include "protocol/records/relay_records.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>

namespace vellumora {

// Keeps the avatars of connected libraries current for the whole run: each profile change the
// core reports for a peer asks the core to take that peer's avatar from its stored profile.
// Started once; each change is handled on its own, so a slow pull holds up no other.
class AvatarSyncService : public QObject
{
    Q_OBJECT

public:
    struct Calls
    {
        // Subscribes `onEvent` and `onError` to the core's profile-change stream for good.
        std::function<void(std::function<void(const protocol::CoreProfileChangedEvent&)> onEvent,
                           std::function<void(const QString&)> onError)>
            subscribe;
        std::function<QCoro::Task<bool>(std::int32_t peerId)> pullAvatar;

        // The core's stream and avatar pull.
        static Calls core();
    };

    explicit AvatarSyncService(Calls calls = Calls::core(), QObject* parent = nullptr);

    // Subscribes once; later calls do nothing.
    void start();
    bool started() const { return started_; }

    QCoro::Task<void> handle(protocol::CoreProfileChangedEvent event);

private:
    Calls calls_;
    bool started_ = false;
};

} // namespace vellumora
