/*
 * Gives a QML notes view its objects and settings as CONSTANT properties. They are set once in the
 * constructor and have no change signal, so another book or a changed speech setting needs a new
 * page object.
 */
#pragma once

#include "ui/catalogue/book_notes_provider.h"
#include "ui/catalogue/book_notes_speech.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// What a notes view works with: the shared notes of the application, the book shown, and its
// own dictation button.
class BookNotesPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(vellumora::BookNoteProvider* notes READ notes CONSTANT)
    Q_PROPERTY(qint64 bookId READ bookId CONSTANT)
    Q_PROPERTY(bool speechEnabled READ speechEnabled CONSTANT)
    Q_PROPERTY(vellumora::SpeechNoteButton* speech READ speech CONSTANT)

public:
    // The speech button must not be null, since the constructor body uses it unchecked.
    BookNotesPage(BookNoteProvider& notes, qint64 bookId, bool speechEnabled,
                  SpeechNoteButton* speech, QObject* parent = nullptr)
        : QObject(parent), notes_(&notes), bookId_(bookId), speechEnabled_(speechEnabled),
          speech_(speech)
    {
        // Takes ownership: the button is deleted together with the page.
        speech_->setParent(this);
    }

    BookNoteProvider* notes() const { return notes_; }
    qint64 bookId() const { return bookId_; }
    bool speechEnabled() const { return speechEnabled_; }
    SpeechNoteButton* speech() const { return speech_; }

private:
    // Shared and not owned, so the provider must outlive the page.
    BookNoteProvider* notes_;
    qint64 bookId_;
    bool speechEnabled_;
    SpeechNoteButton* speech_;
};

} // namespace vellumora
