/*
 * Keeps the notes of one book in memory for several views and passes changes on to the core
 * service. Loading sets the current book, which creating a note relies on; the composer and edit
 * calls trim and parse their input before they reach the create and update calls. Each write asks
 * the core first and touches the list only after it succeeds, using the record sent back or
 * dropping the deleted note, so no reload is needed. Views learn of it through the changed signal.
 */
#include "ui/catalogue/copies_notes/book_notes_provider.h"

#include "services/bridge/ffi_service.h"
#include "utils/async/detached.h"

#include "protocol/records/note_records.h"
#include "utils/locale/display_format.h"

namespace vellumora {

BookNoteProvider::BookNoteProvider(FfiService& core, QObject* parent) : QObject(parent), core_(core)
{
}

QVariantList BookNoteProvider::rows() const
{
    // One moment for the whole list, so that all notes are dated against the same clock.
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList rows;
    for (const BookNote& note : notes_)
        rows.append(QVariantMap{
            {QStringLiteral("id"), QVariant::fromValue(note.id())},
            {QStringLiteral("content"), note.content()},
            {QStringLiteral("pageText"), note.page() ? QString::number(*note.page()) : QString()},
            {QStringLiteral("when"), relativeDate(note.createdDateTime(), now)}});
    return rows;
}

QCoro::Task<void> BookNoteProvider::loadNotes(std::int64_t bookId)
{
    QPointer self(this);
    bookId_ = bookId;
    loading_ = true;
    emit changed();
    try {
        const std::vector<protocol::CoreBookNote> records = co_await core_.getBookNotes(bookId);
        if (!self)
            co_return;
        // Built aside and moved in whole, so a conversion that throws leaves the old list
        // complete.
        QList<BookNote> notes;
        for (const auto& record : records)
            notes.append(BookNote::fromCore(record));
        notes_ = std::move(notes);
    } catch (const std::exception&) {
        // The previous list stays.
        if (!self)
            co_return;
    }
    loading_ = false;
    emit changed();
}

QCoro::Task<bool> BookNoteProvider::createNote(QString text, std::optional<std::int64_t> page)
{
    // Before the first load there is no book to attach the note to.
    if (!bookId_)
        co_return false;
    QPointer self(this);
    bool stored = false;
    try {
        const protocol::CoreBookNote record = co_await core_.createBookNote(*bookId_, text, page);
        // The core has stored the note even though this list is gone, so the answer is still true.
        if (!self)
            co_return true;
        notes_.prepend(BookNote::fromCore(record));
        stored = true;
    } catch (const std::exception&) {
        if (!self)
            co_return false;
    }
    emit changed();
    co_return stored;
}

QCoro::Task<bool> BookNoteProvider::updateNote(QString text, std::int64_t noteId,
                                               std::optional<std::int64_t> page)
{
    QPointer self(this);
    try {
        const protocol::CoreBookNote record = co_await core_.updateBookNote(text, noteId, page);
        if (!self)
            co_return true;
        // Replaced in place, so the order stays. A note that is not in the list, for example after
        // another book was loaded, still counts as updated.
        for (BookNote& note : notes_) {
            if (note.id() == noteId) {
                note = BookNote::fromCore(record);
                emit changed();
                break;
            }
        }
        co_return true;
    } catch (const std::exception&) {
    }
    // Sent on failure too, so that views read the unchanged rows again.
    if (self)
        emit changed();
    co_return false;
}

QCoro::Task<bool> BookNoteProvider::deleteNote(std::int64_t noteId)
{
    QPointer self(this);
    bool deleted = false;
    try {
        co_await core_.deleteBookNote(noteId);
        if (!self)
            co_return true;
        notes_.removeIf([noteId](const BookNote& note) { return note.id() == noteId; });
        deleted = true;
    } catch (const std::exception&) {
        if (!self)
            co_return false;
    }
    emit changed();
    co_return deleted;
}

std::optional<std::int64_t> BookNoteProvider::pageFrom(const QString& text)
{
    // " 42 " gives 42; "12a", "4.5" and blank text give no page.
    bool ok = false;
    const qlonglong page = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(page) : std::nullopt;
}

QCoro::Task<bool> BookNoteProvider::addNote(QString text, QString page)
{
    const QString content = text.trimmed();
    if (content.isEmpty())
        co_return false;
    QPointer self(this);
    const bool stored = co_await createNote(content, pageFrom(page));
    // A note that was not stored sends no signal, so the typed text is not cleared.
    if (stored && self)
        emit added();
    co_return stored;
}

QCoro::Task<bool> BookNoteProvider::editNote(std::int64_t noteId, QString text, QString page)
{
    const QString content = text.trimmed();
    // An emptied note keeps its old text.
    if (content.isEmpty())
        co_return false;
    const bool stored = co_await updateNote(content, noteId, pageFrom(page));
    co_return stored;
}

void BookNoteProvider::load(qint64 bookId)
{
    runDetached(loadNotes(bookId));
}

void BookNoteProvider::add(const QString& text, const QString& page)
{
    // Pointer and strings are parameters, not captures: the lambda is a temporary that is gone
    // after this statement, while parameters are kept in the coroutine's own frame until it ends.
    runDetached([](BookNoteProvider* self, QString t, QString p) -> QCoro::Task<void> {
        co_await self->addNote(std::move(t), std::move(p));
    }(this, text, page));
}

void BookNoteProvider::edit(qint64 noteId, const QString& text, const QString& page)
{
    runDetached([](BookNoteProvider* self, qint64 id, QString t, QString p) -> QCoro::Task<void> {
        co_await self->editNote(id, std::move(t), std::move(p));
    }(this, noteId, text, page));
}

void BookNoteProvider::remove(qint64 noteId)
{
    runDetached([](BookNoteProvider* self, qint64 id) -> QCoro::Task<void> {
        co_await self->deleteNote(id);
    }(this, noteId));
}

QString BookNoteProvider::relativeDate(const std::optional<QDateTime>& when, const QDateTime& now)
{
    if (!when || !when->isValid())
        return {};
    // Whole units, rounded down: 5400 seconds are 90 minutes and 1 hour, shown as "1h". A time in
    // the future gives a negative count and so reads "now".
    const qint64 seconds = when->secsTo(now);
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (minutes < 1)
        return QStringLiteral("now");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("min");
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("h");
    if (days < 30)
        return QString::number(days) + QStringLiteral("d");
    return DisplayFormat::plainNumericDate(when->date());
}

} // namespace vellumora
