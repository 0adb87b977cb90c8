#pragma once

#include "models/books/copy.h"
#include "ui/catalogue/view_prompts.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class CopyRepository;
class SnackBarHost;
class ThemeProvider;

// The copies of one book: the list, numbered by position, and the sheet that adds or edits one.
// Every write is followed by one reload; the screen closes without a result.
class BookCopiesController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString bookTitle READ bookTitle CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // [{id, number, title, statusLabel, priceText, notes, temporary}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetStatus READ sheetStatus WRITE setSheetStatus NOTIFY sheetChanged)
    // [{value, label, selected}]
    Q_PROPERTY(QVariantList sheetStatusOptions READ sheetStatusOptions NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetPrice READ sheetPrice WRITE setSheetPrice NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetDate READ sheetDate NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetNotes READ sheetNotes WRITE setSheetNotes NOTIFY sheetChanged)
    Q_PROPERTY(bool priceInvalid READ priceInvalid NOTIFY sheetChanged)
    Q_PROPERTY(bool commerceEnabled READ commerceEnabled CONSTANT)
    Q_PROPERTY(QString currency READ currency CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    BookCopiesController(CopyRepository& copies, const ThemeProvider& settings,
                         SnackBarHost& snackBars, std::int64_t bookId, QString bookTitle,
                         QObject* parent = nullptr);

    void start();
    QCoro::Task<void> fetchCopies();

    const QString& bookTitle() const { return bookTitle_; }
    bool loading() const { return loading_; }
    const QList<Copy>& copies() const { return copies_; }
    QVariantList rows() const;
    // "12.50 EUR"; empty without commerce or for no, zero or negative price.
    QString priceLine(const Copy& copy) const;

    bool sheetOpen() const { return sheetOpen_; }
    QString sheetTitle() const;
    const QString& sheetStatus() const { return sheetStatus_; }
    void setSheetStatus(const QString& status);
    QVariantList sheetStatusOptions() const;
    const QString& sheetPrice() const { return sheetPrice_; }
    void setSheetPrice(const QString& text);
    const QString& sheetDate() const { return sheetDate_; }
    const QString& sheetNotes() const { return sheetNotes_; }
    void setSheetNotes(const QString& text);
    bool priceInvalid() const { return priceInvalid_; }
    bool commerceEnabled() const;
    QString currency() const;
    ViewPrompts* prompts() const { return prompts_; }

    // The sheet for a new copy (row -1) or the copy of that row.
    Q_INVOKABLE void openSheet(int row);
    Q_INVOKABLE void setSheetDate(const QDate& date);
    Q_INVOKABLE void cancelSheet();
    Q_INVOKABLE void saveSheet();
    Q_INVOKABLE void deleteRow(int row);

    // The copy the sheet sends; none (and the sheet stays) for a price that does not read.
    std::optional<nlohmann::ordered_json> sheetRequest() const;
    QCoro::Task<void> saveSheetNow();
    QCoro::Task<void> deleteCopy(std::int64_t copyId);

signals:
    void changed();
    void sheetChanged();

private:
    QString text(const QString& key) const;

    CopyRepository& repository_;
    const ThemeProvider& settings_;
    SnackBarHost& snackBars_;
    std::int64_t bookId_;
    QString bookTitle_;
    ViewPrompts* prompts_;
    QList<Copy> copies_;
    bool loading_ = true;

    bool sheetOpen_ = false;
    std::optional<Copy> edited_;
    QString sheetStatus_;
    QString sheetPrice_;
    QString sheetDate_;
    QString sheetNotes_;
    bool sheetTemporary_ = false;
    bool priceInvalid_ = false;
};

} // namespace vellumora
