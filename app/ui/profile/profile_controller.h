#pragma once

#include "models/gamification/avatar_config.h"
#include "models/network/leaderboard_entry.h"
#include "services/translation_service.h"
#include "ui/home/dashboard/section_layout_model.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class AvatarCustomizerController;
class FfiService;
class HubDirectoryProvider;
class LeaderboardCardModel;
class PreferenceStore;
class SnackBarHost;
class SummaryCardController;
class ThemeProvider;

// The last gamification status the profile read, for every profile page of the process: a page
// opened again within 60 seconds shows it at once while a fresh one loads.
class ProfileStatusCache
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kLifetime{60};

    // The map stored less than 60 s ago; none otherwise (what it holds stays).
    static std::optional<nlohmann::ordered_json> get();
    static void set(nlohmann::ordered_json status);
    static void clear();

    // Tests: a clock of their own (none: the steady clock) and an empty cache.
    static void setClockForTests(Clock clock);
    static void resetForTests();
};

// The library's own page: its avatar and name (both editable), the invitation, how often it was
// viewed and who follows it, and sections the user arranges: the summary cards (which the user
// reorders and hides in their own edit list), the progress card, the yearly reading goal and the
// network leaderboard. Every load is started together and each failure costs only its figure;
// results that arrive after the page closed are dropped.
class ProfileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The failure of the status load, shown in place of the page; empty without one.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY changed)
    Q_PROPERTY(QString libraryName READ libraryName NOTIFY settingsChanged)
    // {mascot, background, url}: the mascot on its disc, or the image service's picture.
    Q_PROPERTY(QVariantMap avatar READ avatar NOTIFY settingsChanged)
    // The view chip: empty text for an 8 px gap; {text, accessible, tooltip}.
    Q_PROPERTY(QVariantMap viewChip READ viewChip NOTIFY changed)
    // The follower chip's text; empty for no chip.
    Q_PROPERTY(QString followerChip READ followerChip NOTIFY changed)
    // {id, title, icon, color1, color2} of the sections shown, in the user's order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantList sectionEditRows READ sectionEditRows NOTIFY changed)
    Q_PROPERTY(vellumora::SectionLayoutModel* sectionLayout READ sectionLayout CONSTANT)
    // The visible summary cards {id, value, label, icon, color}, in order.
    Q_PROPERTY(QVariantList statCards READ statCards NOTIFY changed)
    Q_PROPERTY(bool statEditMode READ statEditMode NOTIFY changed)
    // The cards' edit rows {id, title, icon, color1, hidden}: the defined cards, hidden included.
    Q_PROPERTY(QVariantList statEditRows READ statEditRows NOTIFY changed)
    // {goal, progress, fraction, percent, reached, subtitle, progressText, accessible}.
    Q_PROPERTY(QVariantMap goal READ goal NOTIFY changed)
    Q_PROPERTY(vellumora::SummaryCardController* gamificationCard READ gamificationCard CONSTANT)
    // The network leaderboard section's card, fed by every leaderboard load.
    Q_PROPERTY(vellumora::LeaderboardCardModel* leaderboardCard READ leaderboardCard CONSTANT)

public:
    struct Services
    {
        ApiService& api;
        // The bridge facade in bridge mode; null in HTTP mode (no achievement check, no views).
        FfiService* bridge;
        // Null where the hub directory is not used.
        HubDirectoryProvider* hub;
        ThemeProvider& settings;
        PreferenceStore& prefs;
        SnackBarHost& snackBars;
        std::function<QString(const QString& key, const TranslationParams&)> translate;
        // Opens a location over the profile.
        std::function<void(const QString&)> push;
        std::function<void()> shareInvite;
        // Announces the library on the local network again under the new name, as start-up does
        // (the peer listener's port, both public keys), and browses again.
        std::function<QCoro::Task<void>(QString name)> reannounce;
        std::function<void(const QString&)> log;
        // The leaderboard section has a card to show it in.
        bool leaderboardCard = false;
    };

    static constexpr const char* kCardOrderKey = "profile_stats_card_order";
    static constexpr const char* kCardHiddenKey = "profile_stats_card_hidden";
    // The six summary cards in their default order.
    static const QStringList& cardIds();

    explicit ProfileController(Services services, QObject* parent = nullptr);
    ~ProfileController() override;

    bool loading() const { return loading_; }
    const QString& errorText() const { return error_; }
    bool hasStatus() const { return status_.has_value(); }
    QString libraryName() const;
    QVariantMap avatar() const;
    QVariantMap viewChip() const;
    QString followerChip() const;
    QVariantList sections() const;
    QVariantList sectionEditRows() const;
    SectionLayoutModel* sectionLayout() const { return sectionLayout_; }
    QVariantList statCards() const;
    bool statEditMode() const { return statEditMode_; }
    QVariantList statEditRows() const;
    QVariantMap goal() const;
    SummaryCardController* gamificationCard() const { return gamificationCard_; }
    LeaderboardCardModel* leaderboardCard() const { return leaderboardCard_; }
    const QStringList& statCardOrder() const { return cardOrder_; }
    const QSet<QString>& hiddenStatCards() const { return hiddenCards_; }
    const QMap<QString, QList<LeaderboardEntry>>& leaderboard() const { return leaderboard_; }
    const std::optional<QString>& leaderboardRefreshedAt() const { return leaderboardTime_; }

    // Starts every load together (what opening the page does).
    void start();
    QCoro::Task<void> fetchStatus();
    QCoro::Task<void> fetchFresh();
    QCoro::Task<void> fetchSalesStats();
    QCoro::Task<void> fetchLeaderboard(QString libraryName);
    QCoro::Task<void> fetchFollowerCount();
    QCoro::Task<void> fetchViewStats();
    // Pull to refresh and the leaderboard card: the cache is cleared and everything reloads.
    QCoro::Task<void> refreshStatus();
    Q_INVOKABLE void refresh();
    void loadStatCardPrefs();

    // The rename dialog's text: trimmed; the same name, an empty one or spaces do nothing.
    QCoro::Task<void> renameLibrary(QString typed);
    Q_INVOKABLE void rename(const QString& typed);

    Q_INVOKABLE void setStatEditMode(bool on);
    // `to` counts in the edit list before the moved row is taken out (as IdEditList reports it).
    Q_INVOKABLE void moveStatCard(int from, int to);
    Q_INVOKABLE void toggleStatCard(const QString& id);
    Q_INVOKABLE void resetStatCards();
    Q_INVOKABLE void seeMoreStats();
    Q_INVOKABLE void shareInvite();

    // Where the goal dialog's slider starts: the goal within 1..100, 12 for none.
    Q_INVOKABLE int goalDialogStart() const;
    // The dialog's save: `chosen` is the slider's value, `moved` whether the user moved it (an
    // untouched slider sends the stored goal, also one above 100).
    Q_INVOKABLE void saveGoal(int chosen, bool moved);
    QCoro::Task<void> updateReadingGoal(int goal);

    // The avatar sheet: an editor over a working copy (the stored avatar or the default one); a
    // save stores the working copy. Closing the sheet otherwise drops it.
    Q_INVOKABLE vellumora::AvatarCustomizerController* openAvatarEditor();
    Q_INVOKABLE void saveAvatar();
    QCoro::Task<bool> saveAvatarNow();
    const std::optional<AvatarConfig>& avatarWorkingCopy() const { return working_; }

signals:
    void changed();
    void settingsChanged();
    // The avatar was saved: the sheet closes.
    void avatarSaved();

private:
    struct CardDef;
    QString text(const char* key, const TranslationParams& params = {}) const;
    std::optional<CardDef> card(const QString& id) const;
    QStringList editableCards() const;
    // {id, title, icon, color1, color2} of a section; empty for an unknown id.
    QVariantMap sectionItem(const QString& id) const;
    void offerSections();
    void applyStatus(nlohmann::ordered_json status);
    void saveCardOrder();
    void saveCardHidden();

    Services s_;
    SectionLayoutModel* sectionLayout_;
    SummaryCardController* gamificationCard_;
    LeaderboardCardModel* leaderboardCard_ = nullptr;
    AvatarCustomizerController* avatarEditor_ = nullptr;
    std::optional<AvatarConfig> working_;
    bool loading_ = true;
    // Only the latest status read started applies its answer.
    int statusRead_ = 0;
    QString error_;
    std::optional<nlohmann::ordered_json> status_;
    std::optional<nlohmann::ordered_json> sales_;
    QMap<QString, QList<LeaderboardEntry>> leaderboard_;
    bool leaderboardLoaded_ = false;
    std::optional<QString> leaderboardTime_;
    std::int64_t peerViews_ = 0;
    std::int64_t followerViews_ = 0;
    int followers_ = 0;
    QStringList cardOrder_;
    QSet<QString> hiddenCards_;
    bool statEditMode_ = false;
};

} // namespace vellumora
