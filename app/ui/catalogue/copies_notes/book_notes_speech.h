#pragma once

#include "utils/locale/language_tags.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class SnackBarHost;
class SpeechRecognizer;

// The dictation button of the notes composer: the first press initialises the speech service;
// unavailable, the button says so once and stays disabled. Each final phrase is handed to the
// view, which appends it to the note field with joined().
class SpeechNoteButton : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the notes composer")
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    SpeechNoteButton(SpeechRecognizer& service, SnackBarHost& snackBars,
                     std::function<AppLocale()> locale, QObject* parent = nullptr);
    ~SpeechNoteButton() override;

    bool unavailable() const { return initialized_ && !available_; }
    bool listening() const { return listening_; }
    QString tooltip() const;

    Q_INVOKABLE void toggle();
    QCoro::Task<void> toggleListening();

    // "en" gives "en_EN", "pt-BR" gives "pt_BR".
    static QString localeId(const AppLocale& locale);
    // The field's text with the words added behind one blank (none after a blank or when empty).
    Q_INVOKABLE static QString joined(const QString& text, const QString& words);

signals:
    void changed();
    void recognised(const QString& words);

private:
    QString text(const char* key) const;

    SpeechRecognizer& service_;
    SnackBarHost& snackBars_;
    std::function<AppLocale()> locale_;
    bool initialized_ = false;
    bool available_ = false;
    bool listening_ = false;
};

} // namespace vellumora
