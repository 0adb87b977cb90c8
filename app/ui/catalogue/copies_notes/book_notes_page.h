#pragma once

#include "ui/catalogue/copies_notes/book_notes_provider.h"
#include "ui/catalogue/copies_notes/book_notes_speech.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

// What a notes view works with: the shared notes of the application, the book shown, its own
// dictation button, and the way to the notes screen for the details page's section. The shared
// list holds the book loaded last, which may be another page's book: a view shows it only when
// it is its own, and loads its own again when it comes back on top or writes a note.
class BookNotesPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(vellumora::BookNoteProvider* notes READ notes CONSTANT)
    Q_PROPERTY(qint64 bookId READ bookId CONSTANT)
    Q_PROPERTY(bool speechEnabled READ speechEnabled CONSTANT)
    Q_PROPERTY(vellumora::SpeechNoteButton* speech READ speech CONSTANT)
    // This book's notes ([{id, content, pageText, when}]) and their number.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The details page's section: the first notes, and whether there are more.
    Q_PROPERTY(QVariantList sectionRows READ sectionRows NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)

public:
    // Opens a location on top of the current page with an extra value.
    using Open = std::function<void(QString location, QVariant extra)>;

    // How many notes the details page's section shows before "view all".
    static constexpr int kSectionNotes = 5;

    BookNotesPage(BookNoteProvider& notes, qint64 bookId, bool speechEnabled,
                  SpeechNoteButton* speech, Open open = {}, QObject* parent = nullptr)
        : QObject(parent), notes_(&notes), bookId_(bookId), speechEnabled_(speechEnabled),
          speech_(speech), open_(std::move(open))
    {
        speech_->setParent(this);
        connect(notes_, &BookNoteProvider::changed, this, &BookNotesPage::changed);
    }

    BookNoteProvider* notes() const { return notes_; }
    qint64 bookId() const { return bookId_; }
    bool speechEnabled() const { return speechEnabled_; }
    SpeechNoteButton* speech() const { return speech_; }
    bool showsOwnBook() const { return notes_->currentBookId() == bookId_; }
    QVariantList rows() const { return showsOwnBook() ? notes_->rows() : QVariantList(); }
    int count() const { return showsOwnBook() ? notes_->count() : 0; }
    QVariantList sectionRows() const { return rows().mid(0, kSectionNotes); }
    bool hasMore() const { return count() > kSectionNotes; }

    // The view is shown again: the shared list gets this book back if another page took it.
    Q_INVOKABLE void resume();

    // The composer's send: a note stored from this view empties this view's fields only.
    Q_INVOKABLE void add(const QString& text, const QString& page);
    QCoro::Task<bool> addNote(QString text, QString page);
    // The notes screen of this book, which takes the title along.
    Q_INVOKABLE void viewAll(const QString& bookTitle) const;

signals:
    void changed();
    void added();

private:
    BookNoteProvider* notes_;
    qint64 bookId_;
    bool speechEnabled_;
    SpeechNoteButton* speech_;
    Open open_;
};

} // namespace vellumora
