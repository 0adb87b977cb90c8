#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The authors of a book form: the names as chips in order, an input that completes from the
// library's authors, and the names as one text joined with ", " (what the book stores).
class AuthorFieldController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the book forms")
    Q_PROPERTY(QStringList authors READ authors NOTIFY authorsChanged)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(QStringList options READ options NOTIFY inputChanged)
    Q_PROPERTY(QString hintKey READ hintKey NOTIFY authorsChanged)

public:
    explicit AuthorFieldController(QObject* parent = nullptr);

    const QStringList& authors() const { return authors_; }
    QString joined() const { return authors_.join(QStringLiteral(", ")); }
    const QString& input() const { return input_; }
    void setInput(const QString& text);
    // The library's names whose lower-case form contains the input's, in the library's order;
    // none for an empty input.
    const QStringList& options() const { return options_; }
    QString hintKey() const;

    // The completion's names (kept with their lower-case forms, so a keystroke only compares).
    void setAllAuthors(QStringList names);
    const QStringList& allAuthors() const { return all_; }

    // Adds the trimmed text unless it is blank or already a chip, and empties the input.
    Q_INVOKABLE void add(const QString& text);
    Q_INVOKABLE void addInput() { add(input_); }
    Q_INVOKABLE void remove(const QString& name);
    // Replaces the chips (a look-up's or a picked suggestion's names).
    void setAuthors(QStringList names);

    // A looked-up author text as chip names: split at ",", trimmed, without placeholders such
    // as "Unknown author" in the languages the catalogues answer in.
    static QStringList namesFromLookup(const QString& text);
    static bool isPlaceholder(const QString& name);

signals:
    void authorsChanged();
    void inputChanged();

private:
    void refilter();

    QStringList authors_;
    QString input_;
    QStringList options_;
    QStringList all_;
    QStringList allLower_;
};

} // namespace vellumora
