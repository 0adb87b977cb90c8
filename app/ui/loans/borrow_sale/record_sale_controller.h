#pragma once

#include "models/books/book.h"
#include "models/books/copy.h"
#include "models/contacts/contact.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class PersonListModel;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// The sale of one copy: its price (prefilled from the copy, else the book), the day it was sold,
// optionally the buyer among the contacts, and a note. Part of the commerce module: while that
// is off the page shows only its error.
class RecordSaleController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(bool commerceEnabled READ commerceEnabled NOTIFY changed)
    Q_PROPERTY(bool hasBook READ hasBook CONSTANT)
    Q_PROPERTY(QString bookTitle READ bookTitle CONSTANT)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText WRITE setPriceText NOTIFY changed)
    Q_PROPERTY(QString priceError READ priceError NOTIFY changed)
    Q_PROPERTY(QString priceHint READ priceHint NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString saleDateText READ saleDateText NOTIFY changed)
    Q_PROPERTY(QString buyerText READ buyerText NOTIFY changed)
    Q_PROPERTY(bool hasBuyer READ hasBuyer NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool loadingBuyers READ loadingBuyers NOTIFY changed)
    Q_PROPERTY(vellumora::PersonListModel* buyers READ buyers CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_MOC_INCLUDE("ui/catalogue/view_prompts.h")
    Q_MOC_INCLUDE("ui/loans/borrow_sale/person_list_model.h")

public:
    using Translate = std::function<QString(const QString&)>;
    static constexpr int kFirstSaleYear = 2010;

    struct Deps
    {
        ApiService& api;
        const ThemeProvider& settings;
        SnackBarHost& snackBars;
        Translate translate;
        std::function<void(QVariant)> close;
        // The action of the "no contacts" message: opens the contact form.
        std::function<void()> addContact;
        std::function<QDate()> today;
    };

    RecordSaleController(Deps deps, Copy copy, std::optional<Book> book, QObject* parent = nullptr);
    ~RecordSaleController() override;

    // The shortest decimal text that reads back as `value`, with a digit after the point
    // ("10.0", "12.5").
    static QString shortestDecimal(double value);
    // The price typed, with either decimal separator; none unless it is a finite number ≥ 0.
    static std::optional<double> parsePrice(const QString& text);

    bool commerceEnabled() const;
    bool hasBook() const { return book_.has_value(); }
    QString bookTitle() const { return book_ ? book_->title() : QString(); }
    QString copyLabel() const;
    const QString& priceText() const { return priceText_; }
    void setPriceText(const QString& text);
    const QString& priceError() const { return priceError_; }
    QString priceHint() const;
    QString currency() const;
    QDate saleDate() const { return saleDate_; }
    QString saleDateText() const;
    const std::optional<Contact>& buyer() const { return buyer_; }
    bool hasBuyer() const { return buyer_.has_value(); }
    QString buyerText() const;
    const QString& notes() const { return notes_; }
    void setNotes(const QString& text);
    bool submitting() const { return submitting_; }
    bool loadingBuyers() const { return loadingBuyers_; }
    PersonListModel* buyers() const { return buyers_; }
    ViewPrompts* prompts() const { return prompts_; }

    // Shows the price check's message; true when the sale may be recorded.
    bool validate();

    QCoro::Task<void> pickSaleDate();
    QCoro::Task<void> chooseBuyer();
    QCoro::Task<void> recordSale();

    Q_INVOKABLE void pickDate();
    Q_INVOKABLE void pickBuyer();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    QString text(const char* key) const;
    QString money(double value) const;

    Deps deps_;
    Copy copy_;
    std::optional<Book> book_;
    ViewPrompts* prompts_;
    PersonListModel* buyers_;
    QList<Contact> contacts_;
    QString priceText_;
    QString priceError_;
    QString notes_;
    QDate saleDate_;
    std::optional<Contact> buyer_;
    bool submitting_ = false;
    bool loadingBuyers_ = false;
};

} // namespace vellumora
