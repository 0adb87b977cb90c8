/*
 * Loads and holds what the library's profile page shows, and carries out its refresh, rename and
 * avatar actions. start() launches the loads: a fresh enough cached status is shown first, then
 * fetchFresh reads a new one, caches it and starts the leaderboard and sales loads the settings
 * allow. Results land in members, and changed() makes the page read the getters again, which build
 * their maps and lists from those members. A coroutine that touches members after a wait holds a
 * QPointer to the controller and tests it first, because the page may have closed meanwhile.
 */
#include "ui/profile/profile_controller.h"

#include "models/gamification/gamification_status.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/progress/summary_card_controller.h"
#include "ui/network/leaderboard/leaderboard_card_model.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

#include <QPointer>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// The status and its time are set and cleared together. An empty clock means the steady clock.
struct ProfileCacheState
{
    std::optional<ordered_json> status;
    std::optional<std::chrono::steady_clock::time_point> storedAt;
    ProfileStatusCache::Clock clock;
};

// A function-local static is built on first use and lives until the process ends, which is how a
// page opened later finds the status an earlier one stored.
ProfileCacheState& profileCache()
{
    static ProfileCacheState state;
    return state;
}

std::chrono::steady_clock::time_point profileNow()
{
    const ProfileCacheState& state = profileCache();
    return state.clock ? state.clock() : std::chrono::steady_clock::now();
}

QString failureText(std::exception_ptr failure)
{
    return ffi_policy::errorText(std::move(failure));
}

// A figure of a JSON map, cut to a whole number; 0 when missing or not a number.
std::int64_t wholeNumber(const ordered_json& map, const char* key)
{
    if (!map.is_object())
        return 0;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return 0;
    // Reading as double takes integer and floating JSON numbers alike; the cast then cuts toward
    // zero, so 12.9 becomes 12.
    return static_cast<std::int64_t>(it->get<double>());
}

// Returns a reference into the map, so the map must outlive its use. A missing key or a non-object
// map gives a reference to a static null value, which callers can test with is_array() or
// is_string() without a separate check.
const ordered_json& member(const ordered_json& map, const char* key)
{
    static const ordered_json none;
    if (!map.is_object())
        return none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
}

// These are both the keys looked up in the server's answer and the keys of the leaderboard map
// built from it.
const char* const kTracks[] = {"collector", "reader", "lender", "cataloguer"};

struct ProfileSection
{
    const char* id;
    const char* titleKey;
    const char* icon;
    const char* color1;
    const char* color2;
};

// The row order is the default section order. offerSections compares the ids "gamification" and
// "network_leaderboard" as literals, so renaming one here means changing it there too.
const ProfileSection kProfileSections[] = {
    {"stats_summary", "profile_stats_title", "trending_up", "#2563EB", "#7C3AED"},
    {"gamification", "gamification", "emoji_events", "#F59E0B", "#EF4444"},
    {"reading_goals", "reading_goals_title", "flag", "#0D9488", "#22C55E"},
    {"network_leaderboard", "leaderboard", "leaderboard", "#DB2777", "#9333EA"},
};

const ProfileSection* profileSection(const QString& id)
{
    for (const ProfileSection& section : kProfileSections)
        if (id == QLatin1String(section.id))
            return &section;
    return nullptr;
}

QStringList defaultSectionIds()
{
    QStringList ids;
    for (const ProfileSection& section : kProfileSections)
        ids.append(QString::fromLatin1(section.id));
    return ids;
}

} // namespace

std::optional<ordered_json> ProfileStatusCache::get()
{
    const ProfileCacheState& state = profileCache();
    // The limit itself counts as expired: a status stored at second 100 is returned at 159 but not
    // at 160.
    if (!state.status || !state.storedAt || profileNow() - *state.storedAt >= kLifetime)
        return std::nullopt;
    // The caller gets a copy, so fetchStatus can move from it without emptying the cache.
    return state.status;
}

void ProfileStatusCache::set(ordered_json status)
{
    profileCache().status = std::move(status);
    profileCache().storedAt = profileNow();
}

void ProfileStatusCache::clear()
{
    profileCache().status.reset();
    profileCache().storedAt.reset();
}

void ProfileStatusCache::setClockForTests(Clock clock)
{
    profileCache().clock = std::move(clock);
}

void ProfileStatusCache::resetForTests()
{
    clear();
    profileCache().clock = nullptr;
}

// The services are moved into s_ first, and the later initializers read s_ rather than the emptied
// parameter; s_ must therefore stay declared before those members. The card order begins with the
// first four ids, and fetchSalesStats appends the sales cards once there are figures for them.
ProfileController::ProfileController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)),
      sectionLayout_(new SectionLayoutModel(s_.prefs, QStringLiteral("profile_section_order"),
                                            QStringLiteral("profile_hidden_sections"), {}, this)),
      gamificationCard_(new SummaryCardController(s_.settings, this)),
      cardOrder_(cardIds().mid(0, 4))
{
    // With an empty function in place, the other methods can log without testing for one. This has
    // to come before the leaderboard card is made, which receives a copy of s_.log.
    if (!s_.log)
        s_.log = [](const QString&) {};
    // The card's refresh is the page's own: the status again, which reloads the leaderboard.
    leaderboardCard_ = new LeaderboardCardModel(
        {[this](const QString& key) { return s_.translate(key, {}); }, [this] { refresh(); },
         s_.log, nullptr, [this] { return s_.settings.locale(); }},
        this);
    offerSections();
    connect(sectionLayout_, &SectionLayoutModel::layoutChanged, this, &ProfileController::changed);
    // A settings change can switch a section on or off, and it can also alter the name, the avatar
    // or the locale. Both signals are needed because the name and avatar properties notify through
    // settingsChanged and the others through changed.
    connect(&s_.settings, &ThemeProvider::changed, this, [this] {
        offerSections();
        emit settingsChanged();
        emit changed();
    });
}

ProfileController::~ProfileController() = default;

QString ProfileController::text(const char* key, const TranslationParams& params) const
{
    return s_.translate(QString::fromLatin1(key), params);
}

void ProfileController::start()
{
    runDetached(fetchStatus());
    runDetached(fetchViewStats());
    runDetached(fetchFollowerCount());
    loadStatCardPrefs();
}

// The raw status is kept before the card parses it, so a status the card cannot read still makes
// hasStatus() true and costs no more than the card's update and a log line.
void ProfileController::applyStatus(ordered_json status)
{
    status_ = std::move(status);
    try {
        gamificationCard_->setStatus(GamificationStatus::fromJson(*status_));
    } catch (const std::exception& e) {
        s_.log(QStringLiteral("Gamification status not shown: ") + QString::fromUtf8(e.what()));
    }
}

// Without a cached status this waits for the fresh read, and the page stays in its loading state.
// With one, the page is filled at once and the fresh read runs detached, replacing the cached
// figures when it answers.
QCoro::Task<void> ProfileController::fetchStatus()
{
    std::optional<ordered_json> cached = ProfileStatusCache::get();
    if (!cached) {
        co_await fetchFresh();
        co_return;
    }
    applyStatus(std::move(*cached));
    loading_ = false;
    emit changed();
    runDetached(fetchFresh());
}

QCoro::Task<void> ProfileController::fetchFresh()
{
    QPointer self(this);
    // Numbers this read so that a later one overrides it. If read 1 is still waiting when a
    // refresh starts read 2, the member is 2, and the answer or failure of read 1 is dropped
    // because 1 no longer matches.
    const int read = ++statusRead_;
    FfiService* bridge = s_.bridge;
    if (bridge) {
        try {
            // Awaited before the status request, so the status is read after the check has ended.
            // A failed check is logged and the status is read all the same.
            co_await bridge->checkAchievements();
        } catch (...) {
            if (self)
                s_.log(QStringLiteral("Achievement check failed (non-blocking): ") +
                       failureText(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    ApiService& api = s_.api;
    try {
        const ApiResponse answer = co_await api.getUserStatus();
        // A read started before a later change (a new goal) may answer after the newer one.
        if (!self || read != statusRead_)
            co_return;
        // Thrown into the catch below, so an answer of the wrong shape takes the same path to the
        // error text as a failed request.
        if (!answer.data.is_object())
            throw AppException(answer.statusMessage.value_or(text("unknown_error")));
        // Reached after the read number was compared, so an outdated answer replaces neither the
        // cache nor the page's status.
        ProfileStatusCache::set(answer.data);
        applyStatus(answer.data);
        loading_ = false;
        emit changed();
        // These loads hang on a successful status read, which is why refresh() reloads the
        // leaderboard and the sales figures without naming them.
        if (s_.settings.networkGamificationEnabled())
            runDetached(fetchLeaderboard(s_.settings.libraryName()));
        if (s_.settings.commerceEnabled())
            runDetached(fetchSalesStats());
    } catch (...) {
        if (self && read == statusRead_) {
            error_ = failureText(std::current_exception());
            loading_ = false;
            emit changed();
        }
    }
}

QCoro::Task<void> ProfileController::fetchSalesStats()
{
    QPointer self(this);
    ApiService& api = s_.api;
    try {
        const ApiResponse answer = co_await api.getSalesStatistics();
        if (!self)
            co_return;
        if (!answer.isSuccess() || !answer.data.is_object())
            throw AppException(answer.statusMessage.value_or(QStringLiteral("No sales figures")));
        sales_ = answer.data;
        // The ids are added when absent, so a second load neither duplicates a card nor moves one
        // that is already in the order.
        for (const QString id : {QStringLiteral("total_revenue"), QStringLiteral("sales_count")})
            if (!cardOrder_.contains(id))
                cardOrder_.append(id);
        emit changed();
    } catch (...) {
        if (self)
            s_.log(QStringLiteral("Sales stats fetch failed: ") +
                   failureText(std::current_exception()));
    }
}

// The name is taken by value: the coroutine's frame keeps its own copy across the wait, where a
// reference could outlive its string.
QCoro::Task<void> ProfileController::fetchLeaderboard(QString libraryName)
{
    QPointer self(this);
    ApiService& api = s_.api;
    try {
        const ApiResponse answer = co_await api.refreshLeaderboard();
        // An answer with another status leaves the previous board in place and logs nothing.
        if (!self || !answer.hasStatus(200))
            co_return;
        QMap<QString, QList<LeaderboardEntry>> board;
        // A track that is missing from the answer, or is not a list, still gets an empty entry, so
        // the finished board has a key for each track.
        for (const char* track : kTracks) {
            QList<LeaderboardEntry> entries;
            const ordered_json& list = member(answer.data, track);
            if (list.is_array()) {
                for (const ordered_json& item : list) {
                    LeaderboardEntry entry = LeaderboardEntry::fromJson(item);
                    // The library's own entry takes the name passed in, whatever name the server
                    // sent, and keeps its level, progress and peer id. This is how renameLibrary
                    // gets the new name onto the board.
                    if (entry.isSelf())
                        entry = LeaderboardEntry(
                            {libraryName, entry.level(), entry.current(), true, entry.peerId()});
                    entries.append(std::move(entry));
                }
            }
            board.insert(QString::fromLatin1(track), std::move(entries));
        }
        // The board is built in a local and moved in once the entries are parsed, so an entry that
        // throws leaves the earlier board whole.
        leaderboard_ = std::move(board);
        const ordered_json& refreshed = member(answer.data, "last_refreshed");
        leaderboardTime_ = refreshed.is_string()
                               ? std::optional(QString::fromStdString(refreshed.get<std::string>()))
                               : std::nullopt;
        // Must be set before offerSections() below, which leaves the leaderboard section out while
        // this is false.
        leaderboardLoaded_ = true;
        leaderboardCard_->setBoard(leaderboard_, leaderboardTime_);
        offerSections();
        emit changed();
    } catch (...) {
        if (self)
            s_.log(QStringLiteral("Leaderboard fetch failed: ") +
                   failureText(std::current_exception()));
    }
}

QCoro::Task<void> ProfileController::fetchFollowerCount()
{
    HubDirectoryProvider* hub = s_.hub;
    if (!hub)
        co_return;
    QPointer self(this);
    // The directory is watched separately from the page, since either may be gone when the
    // followers have loaded.
    QPointer<HubDirectoryProvider> directory(hub);
    try {
        co_await hub->loadFollowers();
        if (!self || !directory)
            co_return;
        // Follows of any other status are left out: two active ones and one with a different
        // status give 2.
        int active = 0;
        for (const HubFollow& follow : directory->followers())
            if (follow.status() == QLatin1String("active"))
                ++active;
        followers_ = active;
        emit changed();
    } catch (...) {
        if (self)
            s_.log(QStringLiteral("Follower count fetch failed: ") +
                   failureText(std::current_exception()));
    }
}

QCoro::Task<void> ProfileController::fetchViewStats()
{
    FfiService* bridge = s_.bridge;
    if (!bridge)
        co_return;
    QPointer self(this);
    try {
        const ordered_json views = co_await bridge->getLibraryViewStats();
        if (!self)
            co_return;
        // A figure the bridge does not send counts as 0, and so does an answer that is not an
        // object.
        peerViews_ = wholeNumber(views, "total_peer");
        followerViews_ = wholeNumber(views, "total_follower");
        emit changed();
    } catch (...) {
        if (self)
            s_.log(QStringLiteral("View stats fetch failed: ") +
                   failureText(std::current_exception()));
    }
}

// The cache is cleared first, so a page opened during the reload does not start from the old
// status. The views and followers start after the status read has ended, also when it failed,
// because fetchFresh handles its own failures.
QCoro::Task<void> ProfileController::refreshStatus()
{
    ProfileStatusCache::clear();
    QPointer self(this);
    co_await fetchFresh();
    if (!self)
        co_return;
    runDetached(fetchViewStats());
    runDetached(fetchFollowerCount());
}

void ProfileController::refresh()
{
    runDetached(refreshStatus());
}

QString ProfileController::libraryName() const
{
    return s_.settings.libraryName();
}

QVariantMap ProfileController::avatar() const
{
    const AvatarConfig config = s_.settings.avatarConfig().value_or(AvatarConfig::defaultConfig());
    return {{QStringLiteral("mascot"), config.isZorbel()},
            {QStringLiteral("background"), config.mascotBackground().name()},
            {QStringLiteral("url"), config.isZorbel() ? QString() : config.toUrl(140)}};
}

QVariantMap ProfileController::viewChip() const
{
    const std::int64_t total = peerViews_ + followerViews_;
    QVariantMap chip{{QStringLiteral("shown"), s_.settings.showViewCount()}};
    // With no views the map holds "shown" alone, without a text, accessible or tooltip key.
    if (total == 0)
        return chip;
    const AppLocale locale = s_.settings.locale();
    const QString views =
        TranslationService::plural(locale, QStringLiteral("profile_views_count"), total);
    chip.insert(QStringLiteral("text"), views);
    chip.insert(QStringLiteral("accessible"), views);
    // The split is given when both kinds of view exist: 3 and 2 are spelled out beside the total
    // of 5, while for 5 and 0 the total already tells everything and the tooltip is empty.
    chip.insert(QStringLiteral("tooltip"),
                peerViews_ >= 1 && followerViews_ >= 1
                    ? NumberFormat::count(peerViews_, locale) + QLatin1Char(' ') +
                          text("profile_views_peers") + QStringLiteral(", ") +
                          NumberFormat::count(followerViews_, locale) + QLatin1Char(' ') +
                          text("profile_views_followers")
                    : QString());
    return chip;
}

QString ProfileController::followerChip() const
{
    if (followers_ == 0)
        return {};
    return TranslationService::plural(s_.settings.locale(),
                                      QStringLiteral("profile_followers_count"), followers_);
}

// Rebuilds the offered ids in table order. It runs at construction, on a settings change and after
// a leaderboard load, the moments when one of its conditions can change.
void ProfileController::offerSections()
{
    QStringList offered;
    for (const QString& id : defaultSectionIds()) {
        if (id == QLatin1String("gamification") && !s_.settings.gamificationEnabled())
            continue;
        // All three must hold: a card to show the board in, the network setting switched on, and a
        // board that has loaded at least once.
        if (id == QLatin1String("network_leaderboard") &&
            !(s_.leaderboardCard && s_.settings.networkGamificationEnabled() && leaderboardLoaded_))
            continue;
        offered.append(id);
    }
    // An unchanged list is not set again, so settings changes that do not concern the sections
    // leave the layout model alone.
    if (offered != sectionLayout_->offered())
        sectionLayout_->setOffered(offered);
}

QVariantMap ProfileController::sectionItem(const QString& id) const
{
    const ProfileSection* section = profileSection(id);
    if (!section)
        return {};
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), text(section->titleKey)},
            {QStringLiteral("icon"), QString::fromLatin1(section->icon)},
            {QStringLiteral("color1"), QString::fromLatin1(section->color1)},
            {QStringLiteral("color2"), QString::fromLatin1(section->color2)}};
}

QVariantList ProfileController::sections() const
{
    QVariantList out;
    for (const QString& id : sectionLayout_->visibleIds()) {
        QVariantMap item = sectionItem(id);
        // sectionItem gives an empty map for an id that is not in the table, and such an id is
        // passed over.
        if (item.isEmpty())
            continue;
        item.insert(QStringLiteral("help"), QString());
        item.insert(QStringLiteral("subtitle"), QString());
        out.append(item);
    }
    return out;
}

QVariantList ProfileController::sectionEditRows() const
{
    QVariantList out;
    for (const QString& id : sectionLayout_->order()) {
        QVariantMap row = sectionItem(id);
        if (row.isEmpty())
            continue;
        row.insert(QStringLiteral("hidden"), sectionLayout_->isHidden(id));
        row.insert(QStringLiteral("offered"), sectionLayout_->isOffered(id));
        out.append(row);
    }
    return out;
}

void ProfileController::rename(const QString& typed)
{
    runDetached(renameLibrary(typed));
}

// Renames at the server first; a refusal throws and leaves the local name as it was. Then come the
// stored name, the network announcement and the hub entry. The last two have their own catch, so a
// failure there is logged and the rename still counts as done.
QCoro::Task<void> ProfileController::renameLibrary(QString typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name == s_.settings.libraryName())
        co_return;
    QPointer self(this);
    ApiService& api = s_.api;
    ThemeProvider& settings = s_.settings;
    // Copied because the catch blocks below log after a wait, when the controller and its s_ may
    // already be gone.
    const std::function<void(const QString&)> log = s_.log;
    QPointer<HubDirectoryProvider> hub(s_.hub);
    // Without a bridge, as in HTTP mode, the book count further down is asked of the shared
    // instance.
    FfiService& facade = s_.bridge ? *s_.bridge : FfiService::instance();
    // Read before the wait: the page may be gone when the answer comes.
    const QString unknown = text("unknown_error");
    try {
        const ApiResponse answer = co_await api.updateLibraryConfig(name);
        if (!answer.isSuccess())
            throw AppException(answer.statusMessage.value_or(unknown));
        if (!self)
            co_return;
        runDetached(settings.setLibraryName(name, true));
        if (settings.networkDiscoveryEnabled() && s_.reannounce) {
            // The copy lives in this coroutine's frame, so the function being awaited survives the
            // controller's end.
            const std::function<QCoro::Task<void>(QString)> reannounce = s_.reannounce;
            try {
                co_await reannounce(name);
            } catch (...) {
                log(QStringLiteral("mDNS restart after name change failed: ") +
                    failureText(std::current_exception()));
            }
        }
        if (hub && hub->config()) {
            // Copied before the book count is awaited, since the hub may change or drop its
            // configuration during that wait.
            const DirectoryConfig config = *hub->config();
            try {
                const std::int64_t books = co_await facade.countBooks();
                // Listing, approval, acceptance and borrowing are sent again as the hub's
                // configuration has them; the name, book count and country are the current ones.
                HubRegistration registration;
                registration.nodeId = config.nodeId();
                registration.isListed = config.isListed();
                registration.requiresApproval = config.requiresApproval();
                registration.acceptFrom = config.acceptFrom();
                registration.allowBorrowing = config.allowBorrowing();
                registration.bookCount = books;
                registration.displayName = name;
                registration.locationCountry = settings.country();
                // Tested again because the hub may have been destroyed while the books were
                // counted.
                if (hub)
                    co_await hub->registerLibrary(std::move(registration));
            } catch (...) {
                log(QStringLiteral("Hub name update failed: ") +
                    failureText(std::current_exception()));
            }
        }
        if (!self)
            co_return;
        s_.snackBars.success(text("library_updated"));
        runDetached(fetchLeaderboard(name));
    } catch (...) {
        if (self)
            s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error"),
                                               failureText(std::current_exception())));
    }
}

void ProfileController::shareInvite()
{
    if (s_.shareInvite)
        s_.shareInvite();
}

void ProfileController::seeMoreStats()
{
    if (s_.push)
        s_.push(QStringLiteral("/dashboard?tab=1"));
}

// The working copy is set first because the new editor starts from it, and the editor's callback
// writes later edits back to it. An earlier editor goes through deleteLater(), so it is not
// destroyed while one of its own calls may still be running.
AvatarCustomizerController* ProfileController::openAvatarEditor()
{
    working_ = s_.settings.avatarConfig().value_or(AvatarConfig::defaultConfig());
    if (avatarEditor_)
        avatarEditor_->deleteLater();
    avatarEditor_ = new AvatarCustomizerController(
        s_.settings, *working_, [this](const AvatarConfig& changed) { working_ = changed; },
        TimerScheduler::system(), this);
    return avatarEditor_;
}

void ProfileController::saveAvatar()
{
    runDetached(saveAvatarNow());
}

QCoro::Task<bool> ProfileController::saveAvatarNow()
{
    if (!working_)
        co_return false;
    QPointer self(this);
    // A copy in the frame, so edits made while the save is waiting do not alter what is being
    // stored.
    const AvatarConfig chosen = *working_;
    ThemeProvider& settings = s_.settings;
    ApiService& api = s_.api;
    try {
        co_await settings.setAvatarConfig(chosen, api);
    } catch (...) {
        if (self)
            s_.snackBars.info(LabelText::join(text(LabelText::kKey), text("error_saving_avatar"),
                                              failureText(std::current_exception())));
        // The working copy is kept after a failure, so the user can save again without redoing the
        // edits.
        co_return false;
    }
    // The avatar is stored even though the page has closed, so the result is true; the signal and
    // the message are skipped.
    if (!self)
        co_return true;
    // With the copy gone, another save returns false until the editor is opened again.
    working_.reset();
    emit avatarSaved();
    s_.snackBars.success(text("avatar_updated"));
    co_return true;
}

} // namespace vellumora
