#pragma once

#include "models/books/book.h"
#include "models/contacts/contact.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class BookRepository;
class CopyRepository;
class SnackBarHost;
class ThemeProvider;

// Records a book borrowed from a contact: the ISBN is looked up in the library, then online; on
// confirmation the book is made sure to exist (created, not owned, when the catalogue has no book
// with that ISBN) and a temporary "borrowed" copy naming the lender is added to it.
class BorrowBookController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString lenderName READ lenderName CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString author READ author WRITE setAuthor NOTIFY changed)
    Q_PROPERTY(QString isbn READ isbn WRITE setIsbn NOTIFY changed)
    Q_PROPERTY(QString titleError READ titleError NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The online result's card: {title, author, details, coverUrl}; empty without a result.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    // The library's book with that ISBN: {title, author}; empty when there is none.
    Q_PROPERTY(QVariantMap existing READ existing NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    using Translate = std::function<QString(const QString&)>;

    struct Deps
    {
        BookRepository& books;
        ApiService& api;
        CopyRepository& copies;
        SnackBarHost& snackBars;
        const ThemeProvider& settings;
        Translate translate;
        // Opens a location on top (the ISBN scan); completes with its result.
        std::function<QCoro::Task<QVariant>(QString, QVariant)> push;
        std::function<void(QVariant)> close;
        std::function<QDate()> today;
    };

    BorrowBookController(Deps deps, Contact lender, QObject* parent = nullptr);

    QString lenderName() const { return lender_.displayName(); }
    const QString& title() const { return title_; }
    void setTitle(const QString& text);
    const QString& author() const { return author_; }
    void setAuthor(const QString& text);
    const QString& isbn() const { return isbn_; }
    // A new ISBN drops what the previous one found.
    void setIsbn(const QString& text);
    const QString& titleError() const { return titleError_; }
    bool loading() const { return loading_; }
    QVariantMap preview() const;
    QVariantMap existing() const;
    const QString& errorText() const { return errorText_; }
    const std::optional<nlohmann::ordered_json>& lookupResult() const { return lookup_; }
    const std::optional<Book>& libraryBook() const { return libraryBook_; }

    // The book record created when the catalogue has no book for the borrowing.
    nlohmann::ordered_json bookRecord() const;
    nlohmann::ordered_json copyRecord(std::int64_t bookId) const;

    QCoro::Task<void> lookUp(QString isbn);
    QCoro::Task<void> scanIsbn();
    QCoro::Task<void> confirmBorrow();

    Q_INVOKABLE void search();
    Q_INVOKABLE void submitIsbn(const QString& text);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    QString text(const char* key) const;
    // Ends the look-up that may be running: its answer will be dropped.
    void dropLookup();

    Deps deps_;
    Contact lender_;
    QString title_;
    QString author_;
    QString isbn_;
    QString titleError_;
    bool loading_ = false;
    bool borrowing_ = false;
    int lookupSerial_ = 0;
    std::optional<nlohmann::ordered_json> lookup_;
    std::optional<Book> libraryBook_;
    QString errorText_;
};

} // namespace vellumora
