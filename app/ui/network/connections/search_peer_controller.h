#pragma once

#include "services/api/api_response.h"
#include "services/peers/mdns_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class SnackBarHost;

// "Find a library": a free text, one card per library found (saved, in the hub directory or on
// the local network), opening a connected library's catalogue, asking a library found on the
// network to connect, and leading to the directory page of one known only from the hub.
class SearchPeerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // One map per library found, in the reply's order, then the libraries found on the local
    // network: "name", "url", "detail" (its address, or its book count when the hub knows it
    // only), "status" ("active", "pending" or "other") and "index".
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last failed search's message; empty when it did not fail.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // What the page says without results: before a search, what it is for; after one that found
    // nothing, that nothing was found for those words.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)

public:
    using Search = std::function<QCoro::Task<ApiResponse>(QString query)>;
    using Connect = std::function<QCoro::Task<ApiResponse>(QString name, QString url)>;
    using Push = std::function<QCoro::Task<QVariant>(QString location, QVariant extra)>;
    struct Deps
    {
        Search search;
        // The libraries found on the local network now; none: only the search's.
        std::function<QList<DiscoveredPeer>()> discovered;
        Connect connect;
        Push push;
        // Leaves the screen, handing `result` back to whatever opened it.
        std::function<void(QVariant result)> close;
        SnackBarHost& snackBars;
        std::function<QString(const QString&)> translate;
        // The counted form of a key ("12 books") in the interface language.
        std::function<QString(const QString& key, qint64 count)> counted;
    };

    explicit SearchPeerController(Deps deps, QObject* parent = nullptr);

    // Searches with the text as typed (only an empty text does nothing).
    Q_INVOKABLE void search(const QString& query);
    // The "Browse" button of a connected library's card.
    Q_INVOKABLE void browse(int index);
    // The connection request of a card whose library is not connected; for a library known only
    // from the hub, its directory page (where following it is asked).
    Q_INVOKABLE void connectTo(int index);
    // The hint's button: adding a library from its code instead.
    Q_INVOKABLE void openScanner();

    QCoro::Task<void> runSearch(QString query);
    QCoro::Task<void> runConnect(int index);

    QVariantList results() const;
    bool loading() const { return loading_; }
    const QString& error() const { return error_; }
    QString emptyText() const;
    bool searched() const { return !searchedText_.isEmpty(); }

    // The route extra the peer library page gets for a result (its "hasRelayCredentials" is true
    // only when both the relay address and the mailbox are given).
    static QVariantMap browseExtra(const nlohmann::ordered_json& result);

    // Scenes and the screens tool: the hub's answers from elsewhere (this installation's hub
    // client finds no libraries).
    void setSearchForTests(Search search) { deps_.search = std::move(search); }

signals:
    void changed();

private:
    QString text(const char* key) const;
    QString counted(const char* key, qint64 count) const;

    Deps deps_;
    nlohmann::ordered_json results_ = nlohmann::ordered_json::array();
    QString error_;
    // The words of the last search that answered.
    QString searchedText_;
    bool loading_ = false;
    // Only the latest search started writes its answer.
    int latestSearch_ = 0;
    bool connecting_ = false;
};

} // namespace vellumora
