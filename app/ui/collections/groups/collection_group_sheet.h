#pragma once

#include "models/books/book.h"
#include "models/collections/collection.h"
#include "ui/collections/groups/collection_group_books_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class ThemeProvider;

// The sheet of one collection group as its opener sees it: show() fills it (the group's name,
// its counts, its books) and completes with what the user chose, a book or the collection's
// page, or none when the sheet is dismissed. The view (CollectionGroupBottomSheet) opens while
// `open` is true and answers through chooseBook(), viewAll() or dismiss(). A new show()
// dismisses one still open.
class CollectionGroupSheet : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its book list")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // The group belongs to a collection: the sheet offers its page.
    Q_PROPERTY(bool hasCollection READ hasCollection NOTIFY changed)
    Q_PROPERTY(QString viewAllLabel READ viewAllLabel NOTIFY changed)
    // "<owned>  -  <n> <books>" under the name.
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(vellumora::CollectionGroupBooksModel* books READ books CONSTANT)

public:
    struct Choice
    {
        // A book of the group (its row), or the collection's page when none.
        std::optional<int> bookRow;
    };

    explicit CollectionGroupSheet(const ThemeProvider& settings, QObject* parent = nullptr);

    QCoro::Task<std::optional<Choice>> show(std::optional<Collection> collection, QString name,
                                            QList<Book> books, int owned);

    Q_INVOKABLE void chooseBook(int row);
    Q_INVOKABLE void viewAll();
    Q_INVOKABLE void dismiss();

    bool isOpen() const { return open_; }
    const QString& name() const { return name_; }
    bool hasCollection() const { return collection_.has_value(); }
    QString viewAllLabel() const;
    const QString& countLine() const { return countLine_; }
    CollectionGroupBooksModel* books() { return &books_; }
    const std::optional<Collection>& collection() const { return collection_; }

signals:
    void changed();
    // `row` is the book chosen, -1 for the collection's page, -2 for none.
    void answered(int serial, int row);

private:
    QCoro::Task<std::optional<Choice>> answerTo(int serial);
    void answer(int row);

    const ThemeProvider& settings_;
    bool open_ = false;
    int serial_ = 0;
    QString name_;
    QString countLine_;
    std::optional<Collection> collection_;
    CollectionGroupBooksModel books_;
};

} // namespace vellumora
