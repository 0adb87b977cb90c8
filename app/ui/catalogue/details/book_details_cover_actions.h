#pragma once

#include "models/books/book.h"
#include "models/books/cover_candidate.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace vellumora {

class BookRepository;
class CoverCameraHelper;
class HubCatalogSync;
class PreferenceStore;
class SnackBarHost;
class ViewPrompts;

// The screen whose cover these actions change.
class BookCoverHost
{
public:
    virtual ~BookCoverHost() = default;

    virtual std::optional<Book> shownBook() const = 0;
    // One state update: the shown book now stores `storedCover`, and the cover version moves on.
    virtual void coverApplied(std::optional<QString> storedCover) = 0;
    virtual void markChanged() = 0;
    // Reads the details again, without waiting.
    virtual void reloadDetails() = 0;
};

// The online cover searches (the API client's, or a test's).
struct CoverSearch
{
    std::function<QCoro::Task<QList<CoverCandidate>>(QString isbn)> byIsbn;
    std::function<QCoro::Task<QList<CoverCandidate>>(QString title, std::optional<QString> author,
                                                     bool googleBooks)>
        byTitle;
};

// What a book's cover sheet offers: choose a file, take a photo, search online by ISBN then by
// title, remove. Each action tells the user its outcome; a flow whose screen went away stops
// without a word.
class BookCoverActions : public QObject
{
    Q_OBJECT

public:
    using Translate = std::function<QString(const QString&)>;
    // The displayed address of a cover that is about to change: dropped from the image caches.
    using Evict = std::function<void(const QString&)>;

    struct Deps
    {
        BookRepository& books;
        CoverCameraHelper& camera;
        CoverSearch search;
        PreferenceStore& prefs;
        HubCatalogSync& hub;
        SnackBarHost& snackBars;
        ViewPrompts& prompts;
        Translate translate;
        Evict evict;
    };

    BookCoverActions(Deps deps, BookCoverHost& host, QObject* parent = nullptr);

    // The entries of the cover sheet, in order: {action, label, icon, enabled, danger}; its
    // title is coverSheetTitle().
    QVariantList sheetEntries() const;
    QString sheetTitle() const;

    // Runs the sheet entry `action` ("search", "photo", "file", "remove").
    QCoro::Task<void> run(QString action);
    QCoro::Task<void> pickCoverFromFile();
    QCoro::Task<void> takeCoverPhoto();
    QCoro::Task<void> searchCoverOnline();
    QCoro::Task<void> removeCover();

    // True when the preference "ffi_fallback_preferences" turns the Google Books source on.
    static bool googleBooksEnabled(const PreferenceStore& prefs);

private:
    // Stores `address` as the cover and tells the user `textKey`; failures go to the caller.
    QCoro::Task<void> applyCover(QString address, QString textKey);
    // After a stored change of cover: the page, the hub catalogue and the user are told.
    void coverStored(std::optional<QString> address, const QString& textKey);
    QCoro::Task<void> captureCover(bool photo);
    void evictShown(const Book& book) const;
    QString text(const char* key) const;

    Deps deps_;
    BookCoverHost& host_;
};

} // namespace vellumora
