/*
 * Turns dictation into text for a note: a press starts or stops the speech recogniser, and
 * finished words leave through a signal. The first press also initialises the recogniser, whose
 * callbacks keep the listening state in step. Callbacks and waits can end after the button is
 * gone, so a guarded pointer is checked before the button is touched.
 */
#include "ui/catalogue/copies_notes/book_notes_speech.h"

#include "platform/speech/speech_recognizer.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"

#include <QDebug>

namespace vellumora {

SpeechNoteButton::SpeechNoteButton(SpeechRecognizer& service, SnackBarHost& snackBars,
                                   std::function<AppLocale()> locale, QObject* parent)
    : QObject(parent), service_(service), snackBars_(snackBars), locale_(std::move(locale))
{
}

SpeechNoteButton::~SpeechNoteButton()
{
    // Without this the recogniser could go on listening after the button is gone.
    if (listening_)
        runDetached(service_.stop());
}

QString SpeechNoteButton::text(const char* key) const
{
    return TranslationService::translate(locale_(), QString::fromLatin1(key));
}

QString SpeechNoteButton::tooltip() const
{
    if (unavailable())
        return text("speech_not_available");
    return text(listening_ ? "speech_listening" : "tooltip_dictate_note");
}

QString SpeechNoteButton::localeId(const AppLocale& locale)
{
    // Without a region the language doubles as one: "fr" gives "fr_FR", while "pt" with region
    // "BR" gives "pt_BR".
    const QString country =
        locale.regionCode.isEmpty() ? locale.languageCode.toUpper() : locale.regionCode;
    return locale.languageCode + QLatin1Char('_') + country;
}

QString SpeechNoteButton::joined(const QString& text, const QString& words)
{
    // "Read" and "again" give "Read again"; empty text, or text ending in a space, gets no extra
    // one.
    const bool blank = !text.isEmpty() && !text.endsWith(QLatin1Char(' '));
    return text + (blank ? QStringLiteral(" ") : QString()) + words;
}

void SpeechNoteButton::toggle()
{
    runDetached(toggleListening());
}

QCoro::Task<void> SpeechNoteButton::toggleListening()
{
    const QString id = localeId(locale_());
    const QString unavailableText = text("speech_not_available");
    QPointer self(this);
    if (!initialized_) {
        auto initializing = service_.initialize(
            [self](QString message) {
                if (self) {
                    self->listening_ = false;
                    emit self->changed();
                }
                qDebug().noquote() << "Speech recognition error: " + message;
            },
            [self](QString) {
                if (self) {
                    self->listening_ = self->service_.isListening();
                    emit self->changed();
                }
            });
        const bool available = co_await std::move(initializing);
        if (!self)
            co_return;
        available_ = available;
        // Set even when the answer is no: later presses skip the set-up and only show the message.
        initialized_ = true;
        emit changed();
    }
    if (!available_) {
        snackBars_.info(unavailableText);
        co_return;
    }
    if (listening_) {
        co_await service_.stop();
        if (!self)
            co_return;
        listening_ = false;
        emit changed();
        co_return;
    }
    // Set before listening begins, so that a callback reporting an error or a stop during the call
    // has the last word.
    listening_ = true;
    emit changed();
    service_.listen(id, [self](bool final, QString words) {
        // Partial results are dropped; only final words that are not empty are passed on.
        if (self && final && !words.isEmpty())
            emit self->recognised(words);
    });
}

} // namespace vellumora
