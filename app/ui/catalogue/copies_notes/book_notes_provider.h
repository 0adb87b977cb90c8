#pragma once

#include "models/books/book_note.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class FfiService;

// The notes of one book at a time, shared by the details page's notes section and the notes
// screen. New notes go to the front; failures answer false and leave the list as it was.
class BookNoteProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One per application")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    // [{id, content, page, pageText, when}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit BookNoteProvider(FfiService& core, QObject* parent = nullptr);

    const QList<BookNote>& notes() const { return notes_; }
    bool isLoading() const { return loading_; }
    const std::optional<std::int64_t>& currentBookId() const { return bookId_; }
    QVariantList rows() const;
    int count() const { return int(notes_.size()); }

    QCoro::Task<void> loadNotes(std::int64_t bookId);
    QCoro::Task<bool> createNote(QString text, std::optional<std::int64_t> page);
    QCoro::Task<bool> updateNote(QString text, std::int64_t noteId,
                                 std::optional<std::int64_t> page);
    QCoro::Task<bool> deleteNote(std::int64_t noteId);

    // The composer's and the edit dialog's entries: the text trimmed (nothing when blank), the page
    // read as a whole number (none otherwise). Answer whether something was sent.
    Q_INVOKABLE void load(qint64 bookId);
    Q_INVOKABLE void add(const QString& text, const QString& page);
    Q_INVOKABLE void edit(qint64 noteId, const QString& text, const QString& page);
    Q_INVOKABLE void remove(qint64 noteId);
    QCoro::Task<bool> addNote(QString text, QString page);
    QCoro::Task<bool> editNote(std::int64_t noteId, QString text, QString page);

    static std::optional<std::int64_t> pageFrom(const QString& text);
    // "now", "5min", "3h", "12d", else "5/3/2024"; empty for no time.
    static QString relativeDate(const std::optional<QDateTime>& when, const QDateTime& now);

signals:
    void changed();
    // A note was added from a composer: the views empty their fields.
    void added();

private:
    FfiService& core_;
    QList<BookNote> notes_;
    bool loading_ = false;
    std::optional<std::int64_t> bookId_;
};

} // namespace vellumora
