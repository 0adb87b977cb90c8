#pragma once

#include "models/books/audio_resource.h"
#include "platform/connectivity/connectivity.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class AudiobookService;
class ThemeProvider;

// The audiobooks of the run: per book, what the searches found; which books are being searched;
// whether the audio module is on and whether the connection allows streaming. One for the whole
// application (made by the application state on first use); nothing is written to disk.
//
// The module switch is followed live: switched off, no new request leaves, also within a search
// already running. A search that not every service answered stores nothing, so the book is
// searched again on its next visit.
class AudioProvider : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // Starts reading the switch and the connection at once. `now` is the search's clock.
    AudioProvider(ThemeProvider& settings, Connectivity& connectivity, Clock now = {},
                  QObject* parent = nullptr);
    ~AudioProvider() override;

    bool audioEnabled() const { return audioEnabled_; }
    // Whether the connection allows streaming: Wi-Fi or Ethernet, or a medium the platform does
    // not name while connected.
    bool isWifiConnected() const { return isWifiConnected_; }
    bool isInitialized() const { return isInitialized_; }

    // The first audiobook for the book in one language (none: any). A book with a stored list
    // answers from it unless `forceRefresh`; a book being searched answers none at once.
    QCoro::Task<AudioResourcePtr> searchAudiobook(std::int64_t bookId, QString title,
                                                  std::optional<QString> author,
                                                  std::optional<QString> language,
                                                  bool forceRefresh = false);
    // Every audiobook for the book in the languages.
    QCoro::Task<QList<AudioResourcePtr>>
    searchAudiobookMultiLang(std::int64_t bookId, QString title, std::optional<QString> author,
                             QStringList languages, bool forceRefresh = false);

    QList<AudioResourcePtr> getAudioResources(std::int64_t bookId) const;
    bool isSearching(std::int64_t bookId) const { return searchingBooks_.contains(bookId); }
    bool hasSearched(std::int64_t bookId) const { return bookResources_.contains(bookId); }
    // Forgets what was found for the book.
    void clearBookCache(std::int64_t bookId);

    // Whether the kinds allow streaming.
    static bool allowsStreaming(const QList<ConnectionKind>& kinds);

signals:
    void changed();

private:
    QCoro::Task<void> initialize();
    QCoro::Task<void> checkConnectivity();
    void onConnectivityChanged(const QList<ConnectionKind>& kinds);
    void followSettings();

    ThemeProvider& settings_;
    Connectivity& connectivity_;
    std::unique_ptr<AudiobookService> service_;
    bool audioEnabled_ = false;
    bool isWifiConnected_ = false;
    bool isInitialized_ = false;
    QHash<std::int64_t, QList<AudioResourcePtr>> bookResources_;
    QSet<std::int64_t> searchingBooks_;
    QMetaObject::Connection connectivitySubscription_;
};

} // namespace vellumora
