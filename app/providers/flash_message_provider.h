#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

class PreferenceStore;

// A prompt shown above the pages until the user dismisses it for good.
struct FlashMessageDefinition
{
    QString id;   // also names its dismissal preference: id + "_dismissed"
    QString body; // the view that draws the flash's contents
    std::function<bool()> condition;
    QStringList hiddenRoutePrefixes;
    QString icon;
    bool closable = true;
};

// A library that asks to connect, shown for this run only.
struct EphemeralPeerFlash
{
    qint64 peerId = 0;
    QString name;
    std::optional<QString> url;
    std::optional<QString> libraryUuid;
    bool hasRelayCredentials = false;
    bool isPending = false;

    // From a peer record of the local API (id, name, url, library_uuid, relay_url, mailbox_id,
    // connection_status).
    static EphemeralPeerFlash fromPeerRecord(const QVariantMap& peer);
    QVariantMap toMap() const;
};

// The banners above the pages: registered prompts (shown once the library has had a book added
// in this run, until dismissed; dismissals are stored) and notices of libraries asking to
// connect (kept in memory; each library at most once per run).
class FlashMessageProvider : public QObject
{
    Q_OBJECT

public:
    static constexpr int kVisiblePeers = 3;
    static constexpr const char* kDismissedSuffix = "_dismissed";

    explicit FlashMessageProvider(PreferenceStore& prefs, QObject* parent = nullptr);

    // The first registration of an id wins.
    void registerFlash(FlashMessageDefinition definition);
    // Reads the stored dismissals of the flashes registered so far; once per run. Until it
    // completes no registered flash shows. A store failure reaches the caller.
    QCoro::Task<void> loadDismissedFlags();
    void markHasBooks();
    bool hasBooks() const { return hasBooks_; }
    bool loaded() const { return loaded_; }
    bool isDismissed(const QString& id) const { return dismissed_.contains(id); }
    // Dismissed in memory at once; the stored flag follows (its failure reaches the caller).
    QCoro::Task<void> dismiss(QString id);
    // The registered flashes to show on `path`, in registration order.
    std::vector<FlashMessageDefinition> getVisibleFlashes(const QString& path) const;

    // Only pending peers are taken, each library once per run (by id, address or UUID).
    void addEphemeralPeer(EphemeralPeerFlash flash);
    // Newest first.
    QList<EphemeralPeerFlash> visibleEphemeralFlashes() const;
    const QList<EphemeralPeerFlash>& allEphemeralFlashes() const { return peers_; }
    // The peers stay known: they do not flash again in this run.
    void dismissEphemeral(qint64 peerId);
    void dismissAllEphemeral();
    // After a data reset: no dismissals, no books, no peer notices; the registrations stay.
    void reset();

signals:
    void changed();

private:
    PreferenceStore& prefs_;
    std::vector<FlashMessageDefinition> definitions_;
    QSet<QString> dismissed_;
    bool loaded_ = false;
    bool loading_ = false;
    bool hasBooks_ = false;
    QList<EphemeralPeerFlash> peers_;
    QSet<qint64> seenIds_;
    QSet<QString> seenUrls_;
    QSet<QString> seenUuids_;
};

} // namespace vellumora
