#pragma once

#include "models/collections/collection.h"
#include "platform/share_sheet.h"
#include "services/api/api_response.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/collections/detail/collection_book_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class BookRepository;
class CollectionRepository;
class CopyRepository;
class SnackBarHost;
class ThemeProvider;

// One collection's page: its header (description and the counts of books, owned and wanted),
// its member books, and what is done to them and to the collection: switching a book between
// owned and wanted (with its copies), taking a book out, adding books one by one, by a batch
// scan or from a book list file, sharing the collection as a reading list, and deleting it.
//
// One change runs at a time: a toggle, a removal or a deletion asked for while another runs
// (its dialog included) starts nothing. A change of the catalogue (a toggle, an import, a
// deletion with the books) is announced once through `catalogueChanged`. The page closes itself
// only after its collection was deleted, with true.
class CollectionDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its route")
    Q_PROPERTY(QString collectionId READ collectionId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(vellumora::CollectionBookModel* books READ books CONSTANT)
    // The first load is under way (later loads keep the list shown).
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The translated "error", ": " and the failure of the last load; empty when it succeeded.
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(int bookCount READ bookCount NOTIFY changed)
    Q_PROPERTY(int ownedCount READ ownedCount NOTIFY changed)
    Q_PROPERTY(int wantedCount READ wantedCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    struct Services
    {
        CollectionRepository& collections;
        BookRepository& books;
        CopyRepository& copies;
        ApiService& api;
        const ThemeProvider& settings;
        SnackBarHost& snackBars;
        // Writes the collection as a reading list file and hands it to the share sheet.
        std::function<QCoro::Task<ShareSheet::Outcome>(Collection)> share;
        // The catalogue changed: the book lists reload and the hub's copy is marked stale.
        std::function<void()> catalogueChanged;
        // Opens a location and completes with the value its page closes with.
        std::function<QCoro::Task<QVariant>(QString location, QVariant extra)> push;
        // Closes this page with the value.
        std::function<void(QVariant)> close;
    };

    // Each toggle's success message stays this long.
    static constexpr int kToggleMessageMs = 1000;

    CollectionDetailController(Collection collection, Services services, QObject* parent = nullptr);

    // Starts the first load.
    void start();

    const Collection& collection() const { return collection_; }
    const QString& collectionId() const { return collection_.id(); }
    const QString& name() const { return collection_.name(); }
    QString description() const { return collection_.description().value_or(QString()); }
    CollectionBookModel* books() const { return books_; }
    bool loading() const { return loading_; }
    const QString& loadError() const { return loadError_; }
    int bookCount() const { return books_->count(); }
    int ownedCount() const { return books_->ownedCount(); }
    int wantedCount() const { return bookCount() - ownedCount(); }
    bool busy() const { return busy_; }
    ViewPrompts* prompts() const { return prompts_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openBook(qint64 bookId);
    Q_INVOKABLE void addBook();
    Q_INVOKABLE void batchScan();
    // The status chip and the menu's "toggle" entry.
    Q_INVOKABLE void toggleOwned(qint64 bookId);
    // The menu's "remove" entry and a completed swipe (which `swipeSettled` puts back unless
    // the book went).
    Q_INVOKABLE void confirmRemoval(qint64 bookId);
    Q_INVOKABLE void importBooks();
    Q_INVOKABLE void share();
    Q_INVOKABLE void deleteCollection();

    QCoro::Task<void> refreshNow();
    QCoro::Task<void> addBookNow();
    QCoro::Task<void> batchScanNow();
    QCoro::Task<void> toggleOwnedNow(std::int64_t bookId);
    QCoro::Task<void> confirmRemovalNow(std::int64_t bookId);
    QCoro::Task<void> importBooksNow();
    QCoro::Task<void> shareNow();
    QCoro::Task<void> deleteCollectionNow();

    // The message of an import's reply: "books_imported_count" with its "imported" (0 when
    // absent), followed by a blank and "books_skipped_count" when "errors" is a list that is not
    // empty. A status other than 200 fails with "Failed to import: " and the status (and the
    // core's reason when it gave one).
    static QString
    importMessage(const ApiResponse& reply,
                  const std::function<QString(const char* key, const TranslationParams&)>& text);

signals:
    void changed();
    // A swiped tile whose book stays goes back in place.
    void swipeSettled(qint64 bookId);

private:
    QString text(const char* key, const TranslationParams& params = {}) const;
    // Claims the one change that may run; false (nothing to do) when another runs.
    bool claim();
    void release();
    QCoro::Task<void> removeNow(CollectionBook book);
    QCoro::Task<ApiResponse> sendImport(QString path, QString fileName, bool owned);

    Collection collection_;
    Services s_;
    CollectionBookModel* books_;
    ViewPrompts* prompts_;
    bool loading_ = true;
    QString loadError_;
    bool busy_ = false;
    int loadSerial_ = 0;
};

} // namespace vellumora
