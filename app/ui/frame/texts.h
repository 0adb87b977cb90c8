#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vellumora {

class ThemeProvider;

// The interface texts for views: `Texts.tr("key", Texts.language)` re-evaluates when the
// language changes; so do `Texts.count(n, Texts.language)` and `Texts.plural("key", n,
// Texts.language)` for the numbers they show.
class Texts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)

public:
    explicit Texts(const ThemeProvider& settings, QObject* parent = nullptr);
    ~Texts() override;

    // The instance the views of the next engine get; the application root sets it.
    static void setInstance(Texts* texts);
    static Texts* create(QQmlEngine*, QJSEngine*);

    QString language() const;
    Q_INVOKABLE QString tr(const QString& key, const QString& language = {}) const;
    // With its "{name}" placeholders filled from `params`: `Texts.trWith("k", {"name": x},
    // Texts.language)`.
    Q_INVOKABLE QString trWith(const QString& key, const QVariantMap& params,
                               const QString& language = {}) const;
    // A label and its value as the language joins them ("Erreur : …" in French):
    // `Texts.labelled(label, value, Texts.language)`.
    Q_INVOKABLE QString labelled(const QString& label, const QString& value,
                                 const QString& language = {}) const;
    // In the operating system's language, whatever the settings say: the error screen stands
    // apart from the settings that may be what failed.
    Q_INVOKABLE QString trSystem(const QString& key) const;
    // A count as the interface language writes it: `Texts.count(n, Texts.language)`.
    Q_INVOKABLE QString count(double value, const QString& language = {}) const;
    // The form of `key` for `count` things, "{count}" filled: `Texts.plural("k", n,
    // Texts.language)`.
    Q_INVOKABLE QString plural(const QString& key, double count,
                               const QString& language = {}) const;
    // A whole percentage as the interface language writes it ("58 %" in French).
    Q_INVOKABLE QString percent(double value, const QString& language = {}) const;
    // With exactly `decimals` digits after the interface language's separator ("3,5" in French).
    Q_INVOKABLE QString decimal(double value, int decimals, const QString& language = {}) const;

signals:
    void languageChanged();

private:
    const ThemeProvider& settings_;
    QString language_;
};

} // namespace vellumora
