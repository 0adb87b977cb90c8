#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

class QQmlEngine;

namespace vellumora {

class ThemeProvider;

// Keeps the toolkit's locale with the UI language of the settings: number and date formats, and
// the toolkit's own texts of its standard controls and dialogs (the Qt translations installed on
// the system: its widgets' and platform texts, its Quick controls' and dialogs', its media's),
// re-translating the views of `engine` when the language changes. The few texts of the Quick file
// dialog that the installed translations leave in English are given from our own files.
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
    std::vector<std::unique_ptr<QTranslator>> toolkitTexts_;
};

} // namespace vellumora
