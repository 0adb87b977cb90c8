#pragma once

#include "models/books/book.h"
#include "ui/catalogue/view_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

class BookRepository;
class CopyRepository;
class SnackBarHost;

// Where a batch goes and which mode the screen runs in; set once when the screen opens.
struct ScanArgs
{
    std::optional<QString> shelfId;
    std::optional<QString> shelfName;
    std::optional<QString> collectionId;
    std::optional<QString> collectionName;
    bool batchMode = false;

    // From the route's arguments (texts or null, and the Boolean "batch").
    static ScanArgs fromMap(const QVariantMap& args);
};

// What the screen reaches outside itself.
struct ScanServices
{
    BookRepository& books;
    CopyRepository& copies;
    SnackBarHost& snackBars;
    std::function<QString(const char* key)> translate;
    // The metadata of an ISBN from the outside catalogues; none when nothing was found.
    std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>(QString isbn)> lookup;
    std::function<QCoro::Task<bool>()> isOnline;
    std::function<QCoro::Task<void>(QString collectionId, std::int64_t bookId)> addToCollection;
    // Opens a location with its arguments on top of the screen, not waited for.
    std::function<void(QString location, QVariantMap args)> open;
    // Closes the screen with its result (none: left without one).
    std::function<void(QVariant result)> close;
    // The catalogue changed: the hub's copy is out of date, the lists reload, the library
    // holds books.
    std::function<void()> markHubCatalogDirty;
    std::function<void()> refreshBooks;
    std::function<void()> markHasBooks;
};

// One queued ISBN: the data of a new book, or a book the library already has.
struct BatchedBook
{
    QString isbn;
    QString title;
    std::optional<QString> coverUrl;
    std::optional<nlohmann::ordered_json> bookData;
    std::optional<Book> existingBook;
};

// The ISBN capture screen. Single mode closes with the first valid ISBN typed; batch mode
// looks each ISBN up, queues it, lets the queue be reviewed and files it all at once, onto
// the shelf and into the collection the screen was opened for.
class ScanScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(bool batchMode READ batchMode CONSTANT)
    Q_PROPERTY(bool hasDestination READ hasDestination CONSTANT)
    Q_PROPERTY(QString destinationLabel READ destinationLabel CONSTANT)
    Q_PROPERTY(bool destinationIsShelf READ destinationIsShelf CONSTANT)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool processing READ processing NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(double saveProgress READ saveProgress NOTIFY changed)
    Q_PROPERTY(int addedCount READ addedCount NOTIFY changed)
    Q_PROPERTY(QString lastAddedTitle READ lastAddedTitle NOTIFY changed)
    // [{isbn, title, coverUrl, existing, author, and for a new book fieldTitle, publisher,
    // year}] in entry order.
    Q_PROPERTY(QVariantList queue READ queue NOTIFY changed)
    Q_PROPERTY(int queueLength READ queueLength NOTIFY changed)
    Q_PROPERTY(QString isbnText READ isbnText WRITE setIsbnText NOTIFY isbnTextChanged)
    // The dialogs, by kind and answer: "invalidIsbn" ("enterIsbn" | "addManually"), "isbnInput"
    // (the typed text), "existingBook" {title, coverUrl} ("addCopy" | "skip"), "offline" and
    // "notFound" {isbn} ("addManually"), "discard" {count} (true to throw the queue away).
    // Dismissed dialogs answer none.
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    static constexpr int kPauseMs = 500;

    ScanScreenController(ScanArgs args, ScanServices services, QObject* parent = nullptr);

    // Asks once whether the network is there (the offline banner).
    void start();

    bool batchMode() const { return a_.batchMode; }
    bool hasDestination() const { return a_.shelfId || a_.collectionId; }
    QString destinationLabel() const;
    bool destinationIsShelf() const { return a_.shelfId.has_value(); }
    bool offline() const { return offline_; }
    bool processing() const { return processing_; }
    bool saving() const { return saving_; }
    double saveProgress() const { return saveProgress_; }
    int addedCount() const { return addedCount_; }
    QString lastAddedTitle() const { return lastAddedTitle_.value_or(QString()); }
    QVariantList queue() const;
    int queueLength() const { return int(batch_.size()); }
    const QList<BatchedBook>& batch() const { return batch_; }
    const QString& isbnText() const { return isbnText_; }
    void setIsbnText(const QString& text);
    ViewPrompts* prompts() const { return prompts_; }

    // The field's submission (Enter or the search button).
    Q_INVOKABLE void submit();
    // The ISBN input dialog's text, taken as it is.
    void submitTyped(const QString& text);
    // The bottom button: the add form in single mode; in batch mode the commit, or closing
    // with false when the queue is empty.
    Q_INVOKABLE void bottomAction();
    Q_INVOKABLE void removeAt(int position);
    // Writes the review sheet's fields back into a new book's entry.
    Q_INVOKABLE void saveEntry(int position, const QString& title, const QString& author,
                               const QString& publisher, const QString& year);
    // The review sheet's save on the last entry.
    Q_INVOKABLE void commit();
    // Back: true when the screen may close now. Batch mode with entries asks first.
    Q_INVOKABLE bool requestBack();
    // The add form over the screen, with the ISBN and the destination when there is an ISBN.
    void addManually(const QString& isbn);
    // The pause after each batch ISBN, in which further ISBNs are dropped.
    void setPauseMs(int ms) { pauseMs_ = ms; }

    QCoro::Task<void> handleBatchScan(QString isbn);
    QCoro::Task<void> commitBatch();

signals:
    void changed();
    void isbnTextChanged();

private:
    QCoro::Task<void> processIsbn(QString isbn);
    QCoro::Task<void> askDiscard();
    QCoro::Task<void> askAfterInvalid();
    nlohmann::ordered_json newBookData(const QString& isbn,
                                       const nlohmann::ordered_json& found) const;
    QString text(const char* key) const { return s_.translate(key); }

    ScanArgs a_;
    ScanServices s_;
    ViewPrompts* prompts_;
    QString isbnText_;
    int pauseMs_ = kPauseMs;
    bool offline_ = false;
    bool processing_ = false;
    bool saving_ = false;
    double saveProgress_ = 0;
    int addedCount_ = 0;
    std::optional<QString> lastAddedTitle_;
    QList<BatchedBook> batch_;
    QSet<QString> scanned_;
};

} // namespace vellumora
