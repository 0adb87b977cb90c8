#pragma once

#include "models/books/book.h"
#include "providers/network/peer_borrow_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

// One book of another library in its detail sheet, as it was when the sheet opened: cover, title,
// author, publisher and year, ISBN, summary, and the borrow button as the book's request state
// gives it. The sheet ends with "borrow" (the page then asks for the book) or nothing.
class PeerBookSheetController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the peer library page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString author READ author CONSTANT)
    Q_PROPERTY(QString publisherLine READ publisherLine CONSTANT)
    Q_PROPERTY(QString isbn READ isbn CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(QString coverUrl READ coverUrl CONSTANT)
    Q_PROPERTY(QString coverLabel READ coverLabel CONSTANT)
    Q_PROPERTY(double seed READ seed CONSTANT)
    Q_PROPERTY(bool showBorrow READ showBorrow CONSTANT)
    Q_PROPERTY(QString borrowKey READ borrowKey CONSTANT)
    Q_PROPERTY(QString borrowIcon READ borrowIcon CONSTANT)
    Q_PROPERTY(bool borrowEnabled READ borrowEnabled CONSTANT)

public:
    PeerBookSheetController(Book book, QString coverUrl, double seed, bool showBorrow,
                            PeerBorrowState::Label label, std::function<void()> reloadCover,
                            QObject* parent = nullptr);

    QString title() const { return book_.title(); }
    QString author() const { return book_.author().value_or(QString()); }
    QString publisherLine() const;
    QString isbn() const { return book_.isbn().value_or(QString()); }
    QString summary() const { return book_.summary().value_or(QString()); }
    const QString& coverUrl() const { return coverUrl_; }
    QString coverLabel() const;
    double seed() const { return seed_; }
    bool showBorrow() const { return showBorrow_; }
    const QString& borrowKey() const { return label_.sheetKey; }
    const QString& borrowIcon() const { return label_.sheetIcon; }
    bool borrowEnabled() const { return label_.enabled; }

    // The fallback picture was tapped: the cover is fetched again.
    Q_INVOKABLE void reloadCover();

private:
    Book book_;
    QString coverUrl_;
    double seed_;
    bool showBorrow_;
    PeerBorrowState::Label label_;
    std::function<void()> reloadCover_;
};

} // namespace vellumora
