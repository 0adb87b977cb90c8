#pragma once

#include "services/api/api_response.h"
#include "services/peers/network_search_matching.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vellumora {

class SnackBarHost;
class TimerScheduler;

// The found books as cards: title, author and the library that holds each, in result order.
class NetworkSearchResults : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its controller")

public:
    enum Role { TitleRole = Qt::UserRole + 1, AuthorRole, LibraryRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(std::vector<NetworkSearchHit> hits);
    const std::vector<NetworkSearchHit>& hits() const { return hits_; }
    // The texts a card shows for a missing title, author or library name.
    void setTranslate(std::function<QString(const QString&)> translate)
    {
        translate_ = std::move(translate);
    }

private:
    std::vector<NetworkSearchHit> hits_;
    std::function<QString(const QString&)> translate_;
};

// The search for a book across the connected libraries (/network-search): each accepted library
// with an address is asked for its catalogue (all of them at once, five seconds each), the books
// whose title or author holds the text are listed, and a card asks its library for the book. A
// library that is slow, unreachable or failing only drops out of that search.
class NetworkSearchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // "prompt", "loading", "results" or "none".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY changed)
    // What the "none" state says: that no library has a book for the words searched.
    Q_PROPERTY(QString noResultText READ noResultText NOTIFY changed)
    Q_PROPERTY(vellumora::NetworkSearchResults* results READ results CONSTANT)

public:
    static constexpr std::chrono::milliseconds kPeerTimeout{5000};

    using PeerList = std::function<QCoro::Task<ApiResponse>()>;
    // A library's catalogue at its address; with `query`, the core may narrow it down first.
    // `received` may be called, on the event loop, once the answer's bytes are all in and only
    // reading them is left: the library's request slot then goes to the next library.
    using PeerBooks = std::function<QCoro::Task<ApiResponse>(QString url, QString query,
                                                             std::function<void()> received)>;
    using RequestBook =
        std::function<QCoro::Task<ApiResponse>(std::int64_t peerId, QString isbn, QString title)>;

    struct Deps
    {
        PeerList peers;
        PeerBooks books;
        RequestBook requestBook;
        SnackBarHost& snackBars;
        TimerScheduler& timers;
        std::function<QString(const QString& key)> translate;
        // Bridge mode: the core filters each catalogue by the text before it answers.
        bool queryInCore = false;
        // Absent: the debug log.
        std::function<void(const QString&)> log;
    };

    explicit NetworkSearchController(Deps deps, QObject* parent = nullptr);

    // The field was submitted; a text of spaces only does nothing.
    Q_INVOKABLE void submit(const QString& text);
    // The field's clear button: no results, the prompt again.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void requestRow(int row);

    QCoro::Task<void> search(QString text);
    QCoro::Task<void> request(std::size_t row);

    QString noResultText() const;
    QString bodyState() const;
    NetworkSearchResults* results() { return &results_; }

signals:
    void changed();

private:
    struct Peer
    {
        std::int64_t id = 0;
        QString name;
        QString url;
    };
    struct Run;
    class RequestSlot;
    struct KeyCache
    {
        std::weak_ptr<const PeerBookList> list;
        std::shared_ptr<const NetworkMatchKeys> keys;
    };

    // A library's answer, when it gave a catalogue.
    struct PeerCatalogue
    {
        std::shared_ptr<const PeerBookList> books;
        // The same books as received, when the answer brought them unpacked beside the cache's
        // packed copy: read without inflating.
        std::shared_ptr<const PeerBookList> received;
    };

    QCoro::Task<void> askPeers(std::shared_ptr<Run> run);
    QCoro::Task<std::vector<NetworkSearchHit>> searchPeer(Peer peer, QString query,
                                                          std::shared_ptr<RequestSlot> slot);
    QCoro::Task<std::optional<PeerCatalogue>> askPeer(Peer peer, QString query,
                                                      std::function<void()> received);
    QCoro::Task<std::vector<NetworkSearchHit>> matchPeer(Peer peer, QString query,
                                                         PeerCatalogue catalogue);
    void log(const QString& line) const;

    Deps deps_;
    NetworkSearchResults results_;
    bool loading_ = false;
    bool hasSearched_ = false;
    // The words of the last search, as typed.
    QString searchedText_;
    // Each search's number: only the latest one started writes its results.
    std::uint64_t generation_ = 0;
    // Kept while a library's catalogue list is the same one (a "not modified" answer).
    std::map<QString, KeyCache> keyCache_;
};

} // namespace vellumora
