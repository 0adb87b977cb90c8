#include "ui/catalogue/copies_notes/book_notes_page.h"

#include "utils/async/detached.h"

#include <QPointer>

namespace vellumora {

void BookNotesPage::add(const QString& text, const QString& page)
{
    runDetached(addNote(text, page));
}

void BookNotesPage::resume()
{
    if (!showsOwnBook())
        notes_->load(bookId_);
}

QCoro::Task<bool> BookNotesPage::addNote(QString text, QString page)
{
    QPointer self(this);
    // A new note goes to the book of the list: make sure that is this view's book.
    if (!showsOwnBook()) {
        co_await notes_->loadNotes(bookId_);
        if (!self)
            co_return false;
    }
    const bool stored = co_await notes_->addNote(std::move(text), std::move(page));
    if (stored && self)
        emit added();
    co_return stored;
}

void BookNotesPage::viewAll(const QString& bookTitle) const
{
    if (open_)
        open_(QStringLiteral("/books/%1/notes").arg(bookId_),
              QVariantMap{{QStringLiteral("bookTitle"), bookTitle}});
}

} // namespace vellumora
