/*
 * Holds the list of banners for the current route and carries out what the banner bodies ask for.
 * Changes of the flash provider, the settings or the route lead to updateFlashes(), which replaces
 * the list only if it differs; peer notices are not cached but read from the provider at each
 * call. A name editor takes a number, reports typing through nameEdited(), and only then can
 * submitName() or editorClosing() start saveName(). Saving and preset changes run as detached
 * coroutines that may outlast the controller. registerFlashMessages() gives the provider its two
 * flashes and connects incoming peers to it.
 */
#include "ui/shell/flash/flash_bar_controller.h"

#include "providers/flash_message_provider.h"
#include "providers/pending_peers_provider.h"
#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QColor>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QUrl>

namespace vellumora {

namespace {

using vellumora::logging::log;

// The name is relative to the shell folder, so "flash/FlashPresetSelector.qml" becomes
// "qrc:/Vellumora/Ui/ui/shell/flash/FlashPresetSelector.qml".
QString bodyView(const char* fileName)
{
    return QStringLiteral("qrc:/Vellumora/Ui/ui/shell/") + QLatin1String(fileName);
}

} // namespace

// The provider, settings and preferences are plain references and must outlive the controller and
// its detached saves. The snack bar host and the router are held through QPointer, so either may
// be destroyed first and is tested before use.
FlashBarController::FlashBarController(FlashMessageProvider& flashes, ThemeProvider& settings,
                                       PreferenceStore& prefs, SnackBarHost& snackBars,
                                       AppRouter& router, CoreNameUpdate updateCoreName,
                                       QObject* parent)
    : QObject(parent), flashes_(flashes), settings_(settings), prefs_(prefs),
      snackBars_(&snackBars), router_(&router), updateCoreName_(std::move(updateCoreName))
{
    // Peer notices are not compared with earlier ones, so their signal goes out on each provider
    // change, even if the flash list stays the same.
    connect(&flashes_, &FlashMessageProvider::changed, this, [this] {
        updateFlashes();
        emit peersChanged();
    });
    // Settings take part in the flashes' conditions (a customized library name hides one and
    // admits the other), so the list is recomputed along with the name.
    connect(&settings_, &ThemeProvider::changed, this, [this] {
        updateFlashes();
        emit nameChanged();
    });
    connect(&router, &AppRouter::locationChanged, this, &FlashBarController::updateFlashes);
    updateFlashes();
}

QString FlashBarController::path() const
{
    // Only the path counts: "/network?tab=discover" gives "/network". Once the router is gone the
    // path is empty.
    return router_ ? QUrl(router_->location()).path() : QString();
}

void FlashBarController::updateFlashes()
{
    QVariantList list;
    for (const FlashMessageDefinition& d : flashes_.getVisibleFlashes(path()))
        list << QVariantMap{{QStringLiteral("id"), d.id},
                            {QStringLiteral("body"), d.body},
                            {QStringLiteral("closable"), d.closable}};
    // Compared by value and in order: a changed id, body or closable flag, or another sequence,
    // counts as a change.
    if (list == shownFlashes_)
        return;
    shownFlashes_ = list;
    emit flashesChanged();
}

QVariantList FlashBarController::peerRows() const
{
    QVariantList list;
    for (const EphemeralPeerFlash& f : flashes_.visibleEphemeralFlashes())
        list << f.toMap();
    return list;
}

QVariantList FlashBarController::allPeers() const
{
    QVariantList list;
    for (const EphemeralPeerFlash& f : flashes_.allEphemeralFlashes())
        list << f.toMap();
    return list;
}

int FlashBarController::morePeers() const
{
    // With a limit of 3, five notices give 2, and two notices give 0 instead of -1.
    return std::max<int>(0, flashes_.allEphemeralFlashes().size() -
                                FlashMessageProvider::kVisiblePeers);
}

QString FlashBarController::currentLibraryName() const
{
    return settings_.libraryName();
}

QVariantList FlashBarController::presets() const
{
    struct Preset
    {
        const char* key;
        QRgb color;
        const char* icon;
    };
    static const Preset table[] = {{"reader", 0xFF4CAF50, "auto_stories"},
                                   {"librarian", 0xFF5C6BC0, "account_balance"},
                                   {"bookseller", 0xFFFF8F00, "storefront"}};
    QVariantList list;
    for (const Preset& p : table) {
        // The translation keys are built from this key: "reader" leads to "preset_reader" and
        // "preset_reader_legend". A new row in the table needs both texts.
        const QString key = QString::fromLatin1(p.key);
        list << QVariantMap{{QStringLiteral("key"), key},
                            {QStringLiteral("labelKey"), QStringLiteral("preset_") + key},
                            {QStringLiteral("legendKey"),
                             QStringLiteral("preset_") + key + QStringLiteral("_legend")},
                            {QStringLiteral("color"), QColor::fromRgb(p.color)},
                            {QStringLiteral("icon"), QString::fromLatin1(p.icon)}};
    }
    return list;
}

void FlashBarController::dismiss(const QString& id)
{
    runDetached(flashes_.dismiss(id));
}

void FlashBarController::dismissPeer(qint64 peerId)
{
    flashes_.dismissEphemeral(peerId);
}

void FlashBarController::dismissAllPeers()
{
    flashes_.dismissAllEphemeral();
}

void FlashBarController::reviewPeers()
{
    if (router_)
        runDetached(router_->push(QStringLiteral("/requests")));
}

bool FlashBarController::isNameDirty(const QString& text) const
{
    // Outer spaces are ignored, so " My books " is no change from "My books"; a difference in case
    // is one.
    const QString name = text.trimmed();
    return !name.isEmpty() && name != currentLibraryName();
}

void FlashBarController::submitName(int editor, const QString& text)
{
    if (editedEditors_.contains(editor) && isNameDirty(text))
        runDetached(saveName(editor, text, false));
}

void FlashBarController::editorClosing(int editor, const QString& text)
{
    // After Enter the same editor may still get here while closing; saveName() then returns early,
    // because the editor's number is already in savingEditors_.
    if (editedEditors_.contains(editor) && isNameDirty(text))
        runDetached(saveName(editor, text, true));
}

// The text is taken by value so that the coroutine owns it: the caller's string may be gone after
// the first suspension.
QCoro::Task<void> FlashBarController::saveName(int editor, QString text, bool showFeedback)
{
    if (savingEditors_.contains(editor))
        co_return;
    const QString name = text.trimmed();
    if (name.isEmpty())
        co_return;
    // Nothing suspends between the check above and this insertion, so two calls for one editor
    // cannot both pass. The number stays in the set after the save.
    savingEditors_.insert(editor);
    // The shell may go away while this runs (the editor is being torn down already): from here
    // on only the shared state and copies are used.
    FlashMessageProvider& flashes = flashes_;
    ThemeProvider& settings = settings_;
    PreferenceStore& prefs = prefs_;
    const CoreNameUpdate updateCoreName = updateCoreName_;
    const QPointer<SnackBarHost> snackBars = snackBars_;
    const QString saved =
        TranslationService::translateByLocale(settings.localeTag(), "flash_library_name_saved");
    // Dismissed for good before anything is stored.
    co_await flashes.dismiss(QString::fromLatin1(kNameFlash));
    // The dismissal above lies outside this block, so an exception from it ends the save before
    // the name is stored. Inside, a failure in the settings skips both the preference and the
    // core.
    try {
        co_await settings.setLibraryName(name);
        co_await settings.markLibraryNameCustomized();
        prefs.setString(QString::fromLatin1(kNamePreference), name);
        bool reached = false;
        for (int attempt = 1; attempt <= 2 && !reached; ++attempt) {
            // The inner handler keeps a core failure away from the outer one, so that a second
            // attempt can follow and the name already stored stays. If attempt 1 throws, the loop
            // waits 500 ms and tries again; if attempt 2 throws too, it ends without another wait.
            try {
                co_await updateCoreName(name);
                reached = true;
            } catch (const std::exception& e) {
                log(QString::fromLatin1("FFI library name update attempt %1 failed: ")
                        .arg(attempt) +
                    QString::fromStdString(e.what()));
            }
            // The wait stands after the handler because C++ does not allow co_await inside a catch
            // block.
            if (!reached && attempt == 1)
                co_await QCoro::sleepFor(std::chrono::milliseconds(kCoreRetryDelayMs));
        }
        if (!reached)
            log("Library name saved in preferences but not in the core's database: " + name);
    } catch (const std::exception& e) {
        log("Flash name save failed: " + QString::fromStdString(e.what()));
    }
    // The host may have been destroyed during the awaits above, hence the second test.
    if (showFeedback && snackBars)
        snackBars->info(saved);
}

void FlashBarController::applyPreset(const QString& key)
{
    runDetached(applyPresetNow(key));
}

QCoro::Task<void> FlashBarController::applyPresetNow(QString key)
{
    // Tells after the await whether the controller still exists. The other locals are copied from
    // the members first, so nothing is read through this once the coroutine has resumed.
    QPointer self(this);
    FlashMessageProvider& flashes = flashes_;
    ThemeProvider& settings = settings_;
    const QPointer<SnackBarHost> snackBars = snackBars_;
    // A failure leaves the flash in place and reaches the caller.
    co_await settings.applyPreset(key);
    if (!self)
        co_return; // the selector is no longer shown
    if (snackBars)
        snackBars->info(TranslationService::translate(settings.locale(), "preset_applied"));
    co_await flashes.dismiss(QString::fromLatin1(kPresetFlash));
}

// The conditions and the peer callback keep plain pointers to the provider and the settings, so
// both objects must live as long as these functions can be called.
void registerFlashMessages(FlashMessageProvider& flashes, ThemeProvider& settings,
                           PendingPeersProvider& pendingPeers)
{
    const QStringList hidden{"/settings", "/onboarding", "/profile"};
    FlashMessageProvider* store = &flashes;
    ThemeProvider* s = &settings;
    flashes.registerFlash({QString::fromLatin1(FlashBarController::kNameFlash),
                           bodyView("flash/FlashLibraryNameEditor.qml"),
                           [store, s] { return store->hasBooks() && !s->libraryNameCustomized(); },
                           hidden, QStringLiteral("edit"), true});
    // Follows the name flash: with books present, an untouched name admits only the name flash,
    // and a customized name only this one. If the name flash was dismissed without a new name,
    // both conditions hold.
    flashes.registerFlash({QString::fromLatin1(FlashBarController::kPresetFlash),
                           bodyView("flash/FlashPresetSelector.qml"),
                           [store, s] {
                               return store->hasBooks() && (store->isDismissed(QString::fromLatin1(
                                                                FlashBarController::kNameFlash)) ||
                                                            s->libraryNameCustomized());
                           },
                           hidden, QStringLiteral("tune"), true});
    // Not awaited, so this function may return before the stored flags are read.
    runDetached(flashes.loadDismissedFlags());
    pendingPeers.setOnNewPeer([store](const QVariantMap& peer) {
        store->addEphemeralPeer(EphemeralPeerFlash::fromPeerRecord(peer));
    });
}

} // namespace vellumora
