/*
 * Keeps the audiobook search results of each book in memory and follows two conditions, the audio
 * switch and the connection. Construction starts a coroutine that reads both and then subscribes
 * to their changes. A search passes through the switch, the stored results and the set of running
 * searches before it reaches the service, and changed() tells listeners whenever this state moves.
 * Since the object can be destroyed during an await, the coroutines hold a QPointer and test it
 * before touching members again.
 */
#include "providers/audio_provider.h"

#include "providers/theme_provider.h"
#include "services/audiobooks/audiobook_service.h"
#include "utils/async/detached.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace vellumora {

namespace {

void logAudioProvider(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[AudioProvider] ") + line;
}

QString audioProviderErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// The service gets a callback onto audioEnabled_ instead of its value, so it can see a switch that
// is flipped while a search is running.
AudioProvider::AudioProvider(ThemeProvider& settings, Connectivity& connectivity, Clock now,
                             QObject* parent)
    : QObject(parent), settings_(settings), connectivity_(connectivity),
      service_(std::make_unique<AudiobookService>(std::move(now), [this] { return audioEnabled_; }))
{
    runDetached(initialize());
}

AudioProvider::~AudioProvider()
{
    disconnect(connectivitySubscription_);
}

// One suitable kind is enough, even next to others; an empty list gives false.
bool AudioProvider::allowsStreaming(const QList<ConnectionKind>& kinds)
{
    return kinds.contains(ConnectionKind::wifi) || kinds.contains(ConnectionKind::ethernet) ||
           kinds.contains(ConnectionKind::unknown);
}

QCoro::Task<void> AudioProvider::initialize()
{
    QPointer self(this);
    try {
        audioEnabled_ = settings_.audioEnabled();
        co_await checkConnectivity();
        if (!self)
            co_return;
        connectivitySubscription_ = connect(&connectivity_, &Connectivity::connectionKindsChanged,
                                            this, &AudioProvider::onConnectivityChanged);
    } catch (const std::exception& e) {
        // An error is logged and no more: the settings are still followed and the provider still
        // counts as initialised.
        if (!self)
            co_return;
        logAudioProvider(QStringLiteral("Initialization error: ") + audioProviderErrorText(e));
    }
    // The module switch is followed from here on.
    connect(&settings_, &ThemeProvider::changed, this, &AudioProvider::followSettings);
    isInitialized_ = true;
    emit changed();
}

QCoro::Task<void> AudioProvider::checkConnectivity()
{
    QPointer self(this);
    try {
        const QList<ConnectionKind> kinds = co_await connectivity_.connectionKinds();
        if (self)
            isWifiConnected_ = allowsStreaming(kinds);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        logAudioProvider(QStringLiteral("Connectivity check error: ") + audioProviderErrorText(e));
        isWifiConnected_ = false;
    }
}

void AudioProvider::onConnectivityChanged(const QList<ConnectionKind>& kinds)
{
    const bool allowed = allowsStreaming(kinds);
    // Only a change of the verdict is announced: going from Wi-Fi to Ethernet keeps it true and
    // emits nothing.
    if (allowed == isWifiConnected_)
        return;
    isWifiConnected_ = allowed;
    emit changed();
}

void AudioProvider::followSettings()
{
    if (settings_.audioEnabled() == audioEnabled_)
        return;
    audioEnabled_ = settings_.audioEnabled();
    emit changed();
}

// The strings are taken by value because the coroutine can outlive the caller's arguments while it
// awaits the service.
QCoro::Task<AudioResourcePtr> AudioProvider::searchAudiobook(std::int64_t bookId, QString title,
                                                             std::optional<QString> author,
                                                             std::optional<QString> language,
                                                             bool forceRefresh)
{
    if (!audioEnabled_)
        co_return AudioResourcePtr{};
    if (!forceRefresh) {
        // A stored empty list is an answer too: the book was searched and nothing was found, so
        // the result is null without a new request.
        if (const auto stored = bookResources_.constFind(bookId);
            stored != bookResources_.constEnd())
            co_return stored->isEmpty() ? nullptr : stored->first();
    }
    // This holds for a forced refresh as well, and the set is shared with
    // searchAudiobookMultiLang(), so one book has at most one search running.
    if (searchingBooks_.contains(bookId))
        co_return AudioResourcePtr{};
    QPointer self(this);
    searchingBooks_.insert(bookId);
    emit changed();
    AudioResourcePtr found;
    try {
        const AudiobookService::Found result =
            co_await service_->searchByTitleAndAuthor(bookId, title, author, language);
        if (!self)
            co_return AudioResourcePtr{};
        found = result.resource;
        // A find is stored even when the search was incomplete. Finding nothing is stored only
        // when it was complete; otherwise an earlier entry for the book stays as it was.
        if (found)
            bookResources_.insert(bookId, {found});
        else if (result.complete)
            bookResources_.insert(bookId, {});
    } catch (const std::exception& e) {
        if (!self)
            co_return AudioResourcePtr{};
        logAudioProvider(QStringLiteral("Search error: ") + audioProviderErrorText(e));
    }
    // Reached after a result and after a caught error alike. If the id stayed in the set, later
    // searches for this book would keep answering none.
    searchingBooks_.remove(bookId);
    emit changed();
    co_return found;
}

// Takes the same steps as searchAudiobook(), but stores and returns the whole list instead of its
// first entry.
QCoro::Task<QList<AudioResourcePtr>>
AudioProvider::searchAudiobookMultiLang(std::int64_t bookId, QString title,
                                        std::optional<QString> author, QStringList languages,
                                        bool forceRefresh)
{
    if (!audioEnabled_)
        co_return QList<AudioResourcePtr>{};
    if (!forceRefresh) {
        if (const auto stored = bookResources_.constFind(bookId);
            stored != bookResources_.constEnd())
            co_return *stored;
    }
    if (searchingBooks_.contains(bookId))
        co_return QList<AudioResourcePtr>{};
    QPointer self(this);
    searchingBooks_.insert(bookId);
    emit changed();
    QList<AudioResourcePtr> found;
    try {
        AudiobookService::FoundAll result =
            co_await service_->searchAllLanguages(bookId, title, author, languages);
        if (!self)
            co_return QList<AudioResourcePtr>{};
        found = std::move(result.resources);
        // An empty list goes in only after a complete search, since a stored entry makes
        // hasSearched() true and stops unforced searches.
        if (!found.isEmpty() || result.complete)
            bookResources_.insert(bookId, found);
    } catch (const std::exception& e) {
        if (!self)
            co_return QList<AudioResourcePtr>{};
        logAudioProvider(QStringLiteral("Multi-lang search error: ") + audioProviderErrorText(e));
    }
    searchingBooks_.remove(bookId);
    emit changed();
    co_return found;
}

// An unknown book gives an empty list, just like one searched without result; hasSearched() tells
// the two apart.
QList<AudioResourcePtr> AudioProvider::getAudioResources(std::int64_t bookId) const
{
    return bookResources_.value(bookId);
}

// A search already running is not stopped and can store its result after this.
void AudioProvider::clearBookCache(std::int64_t bookId)
{
    bookResources_.remove(bookId);
    emit changed();
}

} // namespace vellumora
