#pragma once

// The "find a library" screen of an installation, driven as its user does, for the discovery
// scenarios; and a wait that keeps the event loop turning (discovery answers through it).

#include "support/library_network.h"

#include "app/support/await_task.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/peers/mdns_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/connections/search_peer_controller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vellumora::scenarios {

using vellumora::testing::awaitTask;

inline bool waitInQt(const std::function<bool()>& condition, int milliseconds = 15000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The "find a library" screen of `on`, on its local API as its application reaches it.
struct SearchScreen
{
    explicit SearchScreen(const Installation& on)
        : api(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(on.localPort()))
    {
        screen = std::make_unique<SearchPeerController>(SearchPeerController::Deps{
            .search = [this](QString query) { return api.searchPeers(std::move(query)); },
            .discovered = [] { return MdnsService::peers(); },
            .connect =
                [this](QString name, QString url) {
                    ApiService::PeerConnection peer;
                    peer.name = std::move(name);
                    peer.url = std::move(url);
                    return api.connectPeer(std::move(peer));
                },
            .push = [this](QString location, QVariant extra) -> QCoro::Task<QVariant> {
                pushed.push_back({location, extra.toMap()});
                co_return QVariant();
            },
            .close = [this](QVariant) { closed = true; },
            .snackBars = snackBars,
            .translate = [](const QString& key) { return key; },
        });
    }
    // "name status" of each card.
    QStringList cards() const
    {
        QStringList out;
        for (const QVariant& card : screen->results())
            out << card.toMap().value("name").toString() + " " +
                       card.toMap().value("status").toString();
        return out;
    }
    int indexOf(const QString& name) const
    {
        for (const QVariant& card : screen->results())
            if (card.toMap().value("name") == name)
                return card.toMap().value("index").toInt();
        return -1;
    }

    ApiService api;
    SnackBarHost snackBars;
    std::unique_ptr<SearchPeerController> screen;
    QList<std::pair<QString, QVariantMap>> pushed;
    bool closed = false;
};

} // namespace vellumora::scenarios
