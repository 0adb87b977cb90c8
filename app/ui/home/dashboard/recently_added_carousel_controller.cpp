/*
 * Holds a book list and a selection of indexes into it, and turns them into what a QML strip
 * shows: cover maps, a count, a label, and flags read from the settings by scope. List and
 * selection arrive together through setBooks, and a timer selects again over the same list once
 * the date differs. Both paths, like a change in the settings, end in changed(), after which QML
 * reads the properties anew. Taps go back to the owner through the callbacks in the deps.
 */
#include "ui/home/dashboard/recently_added_carousel_controller.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/home/dashboard/dashboard_books.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_url_resolver.h"

#include <QTimer>
#include <QVariantMap>

namespace vellumora {

RecentlyAddedCarouselController::RecentlyAddedCarouselController(Scope scope, Deps deps,
                                                                 QObject* parent)
    : QObject(parent), scope_(scope), d_(std::move(deps))
{
    // The flags and the locale are read from the settings on each call, not copied, so passing
    // this signal on is what makes QML read them again.
    connect(&d_.settings, &ThemeProvider::changed, this, &RecentlyAddedCarouselController::changed);
    // "New" and the days badges follow the calendar: a list left open overnight selects again.
    auto* dayWatch = new QTimer(this);
    dayWatch->setInterval(60 * 1000);
    connect(dayWatch, &QTimer::timeout, this,
            &RecentlyAddedCarouselController::refreshIfDateChanged);
    dayWatch->start();
}

void RecentlyAddedCarouselController::setBooks(QList<Book> books, CarouselSelection selection)
{
    books_ = std::move(books);
    selection_ = std::move(selection);
    // Marks the day as done, so the timer leaves this selection alone until the date changes.
    selectedOn_ = d_.clock().date();
    emit changed();
}

void RecentlyAddedCarouselController::refreshIfDateChanged()
{
    const QDateTime now = d_.clock();
    // Tests for a different date, not a later one, so a clock set back by a day selects again too.
    if (now.date() == selectedOn_)
        return;
    selection_ = CarouselSelection::select(books_, now);
    selectedOn_ = now.date();
    emit changed();
}

bool RecentlyAddedCarouselController::hidden() const
{
    return scope_ == Scope::OwnLib ? d_.settings.carouselHiddenOwnLib()
                                   : d_.settings.carouselHiddenPeerLib();
}

bool RecentlyAddedCarouselController::collapsed() const
{
    return scope_ == Scope::OwnLib ? d_.settings.carouselCollapsedOwnLib()
                                   : d_.settings.carouselCollapsedPeerLib();
}

QVariantList RecentlyAddedCarouselController::covers() const
{
    QVariantList out;
    // One reading of the clock serves the whole loop, so midnight cannot fall between two covers.
    const QDateTime now = d_.clock();
    for (const int i : selection_.selected) {
        // The selection holds indexes, not books: it is valid only for the list it was made over,
        // which is why setBooks replaces both before it signals.
        const Book& book = books_[i];
        QVariantMap item = bookCardItem(book);
        item.insert(QStringLiteral("newBadge"), CarouselSelection::showsNewBadge(book, now));
        const QString days = CarouselSelection::daysSinceStartLabel(book, now.date());
        // The key is present even without a label. Otherwise the number goes in for %s: 3 in a
        // text like "%s days" gives "3 days".
        item.insert(QStringLiteral("daysLabel"),
                    days.isEmpty() ? QString()
                                   : d_.translate(QStringLiteral("badge_days_since_start"))
                                         .replace(QStringLiteral("%s"), days));
        out.append(item);
    }
    return out;
}

QString RecentlyAddedCarouselController::collapsedLabel() const
{
    return TranslationService::plural(d_.settings.locale(),
                                      QStringLiteral("carousel_collapsed_label"), count());
}

void RecentlyAddedCarouselController::setCollapsed(bool collapsed)
{
    if (scope_ == Scope::OwnLib)
        d_.settings.setCarouselCollapsedOwnLib(collapsed);
    else
        d_.settings.setCarouselCollapsedPeerLib(collapsed);
}

void RecentlyAddedCarouselController::setHidden(bool hidden)
{
    if (scope_ == Scope::OwnLib)
        runDetached(d_.settings.setCarouselHiddenOwnLib(hidden));
    else
        runDetached(d_.settings.setCarouselHiddenPeerLib(hidden));
}

void RecentlyAddedCarouselController::dismiss()
{
    setHidden(true);
    // The undo outlives the page: the flag belongs to the settings, not to this strip.
    ThemeProvider* settings = &d_.settings;
    const bool own = scope_ == Scope::OwnLib;
    // A new message replaces the one showing, so a second long press leaves one snack bar.
    d_.snackBars.persistentWithAction(d_.translate(QStringLiteral("carousel_hidden_snackbar")),
                                      d_.translate(QStringLiteral("action_undo")), [settings, own] {
                                          runDetached(
                                              own ? settings->setCarouselHiddenOwnLib(false)
                                                  : settings->setCarouselHiddenPeerLib(false));
                                      });
}

void RecentlyAddedCarouselController::openCover(int position)
{
    if (position < 0 || position >= count())
        return;
    // The position counts covers and the index counts books: with {4, 0, 7} selected, position 2
    // opens book 7 and position 3 was turned away above.
    const int index = selection_.selected[static_cast<std::size_t>(position)];
    // openIndex wins when both callbacks are set; with neither, the tap does nothing.
    if (d_.openIndex)
        d_.openIndex(index);
    else if (d_.openBook)
        d_.openBook(books_[index]);
}

} // namespace vellumora
