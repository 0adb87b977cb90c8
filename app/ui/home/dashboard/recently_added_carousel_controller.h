#pragma once

#include "models/books/book.h"
#include "providers/carousel_selection.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class SnackBarHost;
class ThemeProvider;

// The strip of recently added books above a book list, for the own library or a peer's: which
// covers it shows (a selection the list hands over from its load), whether it is hidden (stored)
// or collapsed (this run only) per scope, and the long press that hides it with an undo.
class RecentlyAddedCarouselController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the book list")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString collapsedLabel READ collapsedLabel NOTIFY changed)
    // {id, title, author, coverUrl, newBadge, daysLabel} of the covers, in order.
    Q_PROPERTY(QVariantList covers READ covers NOTIFY changed)

public:
    enum class Scope { OwnLib, PeerLib };

    struct Deps
    {
        ThemeProvider& settings;
        SnackBarHost& snackBars;
        std::function<QString(const QString&)> translate;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
        // A tap on a cover; the book's page by default.
        std::function<void(const Book&)> openBook;
        // In place of openBook: a tap on the cover of the book at this index of the list given.
        std::function<void(int index)> openIndex;
    };

    RecentlyAddedCarouselController(Scope scope, Deps deps, QObject* parent = nullptr);

    // The list's books and the selection made over them (on the list's worker).
    void setBooks(QList<Book> books, CarouselSelection selection);
    // Selects again when the date is no longer the one of the last selection.
    void refreshIfDateChanged();

    bool hidden() const;
    bool shown() const { return !hidden() && !selection_.hidden; }
    bool collapsed() const;
    int count() const { return static_cast<int>(selection_.selected.size()); }
    QVariantList covers() const;
    QString collapsedLabel() const;
    const CarouselSelection& selection() const { return selection_; }

    Q_INVOKABLE void setCollapsed(bool collapsed);
    // The long press: hidden for good, with an undo in a snack bar that stays.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void openCover(int position);

signals:
    void changed();

private:
    void setHidden(bool hidden);

    Scope scope_;
    Deps d_;
    QList<Book> books_;
    CarouselSelection selection_;
    QDate selectedOn_;
};

} // namespace vellumora
