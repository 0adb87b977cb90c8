/*
 * Decides what the audiobook part of a book's page shows: nothing, a running search, a request for
 * Wi-Fi, or a player. Everything funnels into rebuild(), which runs when the book is set, the
 * audio provider reports a change or another version is picked, and which derives the state afresh
 * from the provider. On the way it queues the first search if one is due, and creates or drops the
 * player to match. Search results come back through the provider's change signal, not through
 * return values.
 */
#include "ui/audio/audio_section_controller.h"

#include "platform/url_launcher.h"
#include "providers/audio_provider.h"
#include "ui/audio/audio_player_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <QVariantMap>

namespace vellumora {

AudioSectionController::AudioSectionController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps))
{
    connect(&deps_.audio, &AudioProvider::changed, this, &AudioSectionController::rebuild);
}

AudioSectionController::~AudioSectionController()
{
    // Stops the sound now rather than when the child player is destroyed later.
    releasePlayer();
}

void AudioSectionController::setBook(std::int64_t bookId, QString title,
                                     std::optional<QString> author, std::optional<QString> language)
{
    bookId_ = bookId;
    title_ = std::move(title);
    author_ = std::move(author);
    language_ = std::move(language);
    // Comes last, because it may queue a search that uses the title, author and language stored
    // above.
    rebuild();
}

// Cuts off the region and maps names and three-letter codes to two letters: "fr-CA", "FRE" and
// "French" all give "fr". A code not in the table is kept in lower case, so "sv_SE" gives "sv".
QString AudioSectionController::normalizeLanguageCode(const QString& language)
{
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    static const QHash<QString, QString> codes{
        {"fre", "fr"}, {"fra", "fr"},     {"french", "fr"}, {"eng", "en"},        {"english", "en"},
        {"spa", "es"}, {"spanish", "es"}, {"ger", "de"},    {"deu", "de"},        {"german", "de"},
        {"ita", "it"}, {"italian", "it"}, {"por", "pt"},    {"portuguese", "pt"}, {"dut", "nl"},
        {"nld", "nl"}, {"dutch", "nl"},   {"rus", "ru"},    {"russian", "ru"},    {"chi", "zh"},
        {"zho", "zh"}, {"chinese", "zh"}, {"jpn", "ja"},    {"japanese", "ja"}};
    const QString code = language.toLower().trimmed().split(separator).constFirst();
    return codes.value(code, code);
}

// The book's own language comes first, then the user's. Duplicates are dropped after normalizing:
// a book in "fre" and a user with "fr-CA" and "eng" give "fr", "en". The interface language is
// only a fallback for an empty list.
QStringList AudioSectionController::searchLanguages() const
{
    QStringList languages;
    const auto add = [&](const QString& code) {
        if (!languages.contains(code))
            languages.append(code);
    };
    if (language_ && !language_->isEmpty())
        add(normalizeLanguageCode(*language_));
    for (const QString& language : deps_.userLanguages)
        add(normalizeLanguageCode(language));
    if (languages.isEmpty())
        add(deps_.interfaceLanguage);
    return languages;
}

AudioResourcePtr AudioSectionController::chosenResource() const
{
    if (!bookId_)
        return nullptr;
    const QList<AudioResourcePtr> stored = deps_.audio.getAudioResources(*bookId_);
    if (stored.isEmpty())
        return nullptr;
    // The result list can be shorter than when the version was picked: index 3 with two results
    // left gives the second one. Only the lookup is clamped; selectedIndex_ keeps its value.
    return stored.at(std::clamp<qsizetype>(selectedIndex_, 0, stored.size() - 1));
}

void AudioSectionController::rebuild()
{
    AudioProvider& audio = deps_.audio;
    QString next = QStringLiteral("hidden");
    if (bookId_ && audio.audioEnabled() && audio.isInitialized()) {
        // This only queues the search, so the state below still describes the provider as it is
        // now.
        triggerSearchIfNeeded();
        if (audio.isSearching(*bookId_))
            next = QStringLiteral("searching");
        else if (!audio.getAudioResources(*bookId_).isEmpty())
            next =
                audio.isWifiConnected() ? QStringLiteral("player") : QStringLiteral("wifiRequired");
    }
    if (next == QLatin1String("player")) {
        // Not null: "player" is reached only with a book and at least one stored result.
        const AudioResourcePtr chosen = chosenResource();
        // A player per version: another id replaces it and its playback.
        if (!player_ || player_->resource().sourceId != chosen->sourceId) {
            releasePlayer();
            QPointer self(this);
            // The callback holds the version this player was made for, so its browser button opens
            // that one whatever is selected later.
            const AudioResourcePtr shown = chosen;
            player_ = new AudioPlayerController(
                chosen, deps_.makePlayer(),
                [self, shown] {
                    if (self)
                        self->openResource(shown);
                },
                deps_.translate, this);
            // A new player starts out in English, so it is given the interface language here.
            player_->setLocale(parseLocaleTag(deps_.interfaceLanguage));
        }
    } else {
        // Leaving the player state for any reason, such as lost Wi-Fi or a new search, ends the
        // playback.
        releasePlayer();
    }
    // Set after the player has been created or dropped, so a view that reads both on changed finds
    // them in step.
    state_ = next;
    emit changed();
}

void AudioSectionController::releasePlayer()
{
    if (!player_)
        return;
    // player_ is cleared before the stop, so anything the stop sets off no longer finds the old
    // player here.
    AudioPlayerController* old = std::exchange(player_, nullptr);
    // Its playback ends now; the object goes once the view let go of it.
    old->player().stop();
    old->deleteLater();
}

// Needs a book: bookId_ is read without a test, which rebuild() has made before calling.
void AudioSectionController::triggerSearchIfNeeded()
{
    AudioProvider& audio = deps_.audio;
    if (searchTriggered_ || !audio.isInitialized() || !audio.audioEnabled() ||
        audio.hasSearched(*bookId_) || audio.isSearching(*bookId_))
        return;
    // Set now and not when the timer fires: rebuild() can run several times before then, and each
    // run would queue another search.
    searchTriggered_ = true;
    QPointer self(this);
    // Put off to the event loop so that rebuild() finishes first; a provider change during the
    // search would otherwise call it again from inside itself.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->search(false);
    });
}

// A single language goes to the plain search; two or more go to the multi-language one, in order
// of preference.
void AudioSectionController::search(bool forceRefresh)
{
    if (!bookId_)
        return;
    const QStringList languages = searchLanguages();
    if (languages.size() <= 1) {
        runDetached(deps_.audio.searchAudiobook(
            *bookId_, title_, author_,
            languages.isEmpty() ? std::nullopt : std::optional(languages.first()), forceRefresh));
    } else {
        runDetached(deps_.audio.searchAudiobookMultiLang(*bookId_, title_, author_, languages,
                                                         forceRefresh));
    }
}

QVariantList AudioSectionController::versions() const
{
    QVariantList out;
    if (!bookId_)
        return out;
    const QList<AudioResourcePtr> stored = deps_.audio.getAudioResources(*bookId_);
    if (stored.isEmpty())
        return out;
    // The same clamp as in chosenResource(), so the entry marked here is the version the player
    // uses.
    const qsizetype chosen = std::clamp<qsizetype>(selectedIndex_, 0, stored.size() - 1);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const AudioResource& resource = *stored[i];
        const QString label =
            resource.language && !resource.language->isEmpty()
                ? *resource.language + QStringLiteral(" - ") + audioSourceLabel(resource.source)
                : audioSourceLabel(resource.source);
        out.append(QVariantMap{{QStringLiteral("label"), label},
                               {QStringLiteral("selected"), i == chosen}});
    }
    return out;
}

QString AudioSectionController::sourceLabel() const
{
    const AudioResourcePtr chosen = chosenResource();
    return chosen ? audioSourceLabel(chosen->source) : QString();
}

// The index isn't checked against the list, because each read clamps it.
void AudioSectionController::selectVersion(int index)
{
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    rebuild();
}

void AudioSectionController::openInBrowser()
{
    openResource(chosenResource());
}

// Falls back to the source's home page when the resource has no stream address. No resource means
// nothing to open.
void AudioSectionController::openResource(const AudioResourcePtr& resource)
{
    if (!resource)
        return;
    const QString address = resource->streamUrl && !resource->streamUrl->isEmpty()
                                ? *resource->streamUrl
                                : AudioServiceHosts::homePage(resource->source);
    // The launcher opens http and https addresses only, and logs what it refuses.
    deps_.launcher.launch(address);
}

void AudioSectionController::offerRefresh()
{
    // The snack bar's action can be tapped after this section is gone, so it holds a guarded
    // pointer.
    QPointer self(this);
    deps_.snackBars.infoWithAction(deps_.translate(QStringLiteral("audio_refreshing")),
                                   deps_.translate(QStringLiteral("audio_refresh")), [self] {
                                       if (self)
                                           self->refresh();
                                   });
}

void AudioSectionController::clearResults()
{
    if (bookId_)
        deps_.audio.clearBookCache(*bookId_);
}

void AudioSectionController::refresh()
{
    if (!bookId_)
        return;
    // The forced search below is the one search: the ordinary first search stays off.
    searchTriggered_ = true;
    // Back to the first version, as the old position means nothing in a new result list.
    selectedIndex_ = 0;
    // Must follow the flag above: if the provider reports this change, rebuild() runs at once,
    // finds no results and would queue the ordinary search as well.
    deps_.audio.clearBookCache(*bookId_);
    QPointer self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->search(true);
    });
}

} // namespace vellumora
