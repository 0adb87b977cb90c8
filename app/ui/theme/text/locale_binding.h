#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <memory>

class QQmlEngine;

namespace vellumora {

class ThemeProvider;

// Keeps the toolkit's locale with the UI language of the settings: number and date formats, and
// the toolkit's own texts of its standard controls and dialogs (the Qt translations installed on
// the system), re-translating the views of `engine` when the language changes.
class LocaleBinding : public QObject
{
    Q_OBJECT

public:
    LocaleBinding(const ThemeProvider& settings, QObject* parent = nullptr);
    ~LocaleBinding() override;

    // The engine whose views are re-translated; none until a scene exists.
    void setEngine(QQmlEngine* engine);
    // The language applied last ("fr", "pt-BR").
    const QString& language() const { return language_; }

private:
    void apply();

    const ThemeProvider& settings_;
    QPointer<QQmlEngine> engine_;
    QString language_;
    std::unique_ptr<QTranslator> toolkitTexts_;
};

} // namespace vellumora
