#pragma once

#include "models/network/hub_profile.h"
#include "models/network/library_relation.h"
#include "protocol/records/hub_records.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class HubDirectoryProvider;
class SnackBarHost;
class ViewPrompts;

// Everything known about one library of the network list (/peers/<id>/details): its avatar,
// name, caption and node id, how it is connected, what the hub says of it (website, the contact
// it sealed for us), and what can be done with it: browse, sync, unfollow, delete, and edit the
// caption we gave it. The page ends with "deleted" after a deletion, with nothing otherwise.
class PeerDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool hasCaption READ hasCaption NOTIFY changed)
    Q_PROPERTY(QString nodeId READ nodeId CONSTANT)
    Q_PROPERTY(QString nodeIdShown READ nodeIdShown CONSTANT)
    Q_PROPERTY(QString nodeIdLabel READ nodeIdLabel CONSTANT)
    Q_PROPERTY(QColor kindColor READ kindColor CONSTANT)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    // {objectName, icon, labelKey}: the connection and the follow.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // {key, icon, tone ("green", "outline", "blue", "primary"), labelKey, valueKey, value}: a row
    // shows the label's text (none for "") over the value's key translated, else the value.
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY changed)
    // The website's address as shown, or "" when there is none that may be opened.
    Q_PROPERTY(QString website READ website NOTIFY changed)
    Q_PROPERTY(bool infoShown READ infoShown NOTIFY changed)
    // {id ("browse", "sync", "unfollow", "delete"), icon, labelKey, style ("filled", "outlined",
    // "danger")}, in the order shown.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(bool syncBusy READ syncBusy NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    using Push = std::function<QCoro::Task<QVariant>(QString location, QVariant extra)>;
    using HubProfileLookup =
        std::function<QCoro::Task<std::optional<protocol::CoreHubProfile>>(QString nodeId)>;

    struct Deps
    {
        ApiService& api;
        SnackBarHost& snackBars;
        // Null: no directory (no unfollow, no hub information).
        HubDirectoryProvider* directory = nullptr;
        std::function<QString(const QString& key)> translate;
        Push push;
        // Leaves the page with that result.
        std::function<void(QVariant result)> close;
        // Absent: FfiService::hubDirectoryGetProfile.
        HubProfileLookup hubProfile;
        // Absent: the system clipboard.
        std::function<void(const QString& text)> copy;
        // Absent: the system's URL launcher (http and https only).
        std::function<bool(const QUrl&)> openUrl;
    };

    PeerDetailController(Deps deps, LibraryRelation relation, QObject* parent = nullptr);
    ~PeerDetailController() override;

    // The node id as the page shows it: whole up to 16 characters, else its first 8, "..." and
    // its last 8.
    static QString shortNodeId(const QString& nodeId);

    // The page is shown: what the hub knows of the library is read once.
    Q_INVOKABLE void open();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void copyNodeId();
    Q_INVOKABLE void editCaption();
    Q_INVOKABLE void runAction(const QString& id);
    Q_INVOKABLE void openWebsite();

    QCoro::Task<void> loadHubInfo();
    QCoro::Task<void> editCaptionFlow();
    QCoro::Task<void> syncNow();
    QCoro::Task<void> unfollowNow();
    QCoro::Task<void> deleteAfterConfirm();
    QCoro::Task<void> browse();

    // --- State ---
    const LibraryRelation& relation() const { return relation_; }
    const std::optional<QString>& contactInfo() const { return contactInfo_; }
    const std::optional<HubProfile>& hubProfile() const { return hubProfile_; }
    QString name() const { return relation_.name(); }
    QString caption() const { return relation_.caption().value_or(QString()); }
    bool hasCaption() const { return relation_.hasCaption(); }
    const QString& nodeId() const { return relation_.nodeId(); }
    QString nodeIdShown() const { return shortNodeId(relation_.nodeId()); }
    QString nodeIdLabel() const;
    QColor kindColor() const;
    QString initial() const;
    QString avatarUrl() const;
    QVariantList chips() const;
    QVariantList infoRows() const;
    QString website() const;
    bool infoShown() const { return !infoRows().isEmpty() || !website().isEmpty(); }
    QVariantList actions() const;
    bool syncBusy() const { return syncBusy_; }
    ViewPrompts* prompts() const { return prompts_; }

signals:
    void changed();
    // The hub information was read, or there was none to read (tests wait for it).
    void hubInfoLoaded();
    // A caption edit ended, stored or not (tests wait for it).
    void captionSettled();

private:
    QString text(const char* key) const;
    std::optional<QString> catalogueAddress() const;
    std::optional<QUrl> websiteUrl() const;
    void storeCaption(const QString& caption);

    Deps deps_;
    LibraryRelation relation_;
    ViewPrompts* prompts_;
    QPointer<HubDirectoryProvider> directory_;
    std::optional<QString> contactInfo_;
    std::optional<HubProfile> hubProfile_;
    bool opened_ = false;
    bool syncBusy_ = false;
    bool leaving_ = false;
};

} // namespace vellumora
