/*
 * Keeps a book's author chips and completes a typed name from a list handed in. Typed text and a
 * new name list both pass through refilter(), which compares in lower case but offers the original
 * spelling. Adding a chip empties the input, which clears the options too. The static functions
 * turn a catalogue's author text into chip names and need no instance.
 */
#include "ui/catalogue/forms/author_field_controller.h"

namespace vellumora {

AuthorFieldController::AuthorFieldController(QObject* parent) : QObject(parent) {}

void AuthorFieldController::setInput(const QString& text)
{
    if (text == input_)
        return;
    input_ = text;
    refilter();
    emit inputChanged();
}

QString AuthorFieldController::hintKey() const
{
    return QString::fromLatin1(authors_.isEmpty() ? "author_hint" : "author_hint_add");
}

// The options depend on this list as well as on the input, so they are filtered again and
// announced through inputChanged, their notify signal.
void AuthorFieldController::setAllAuthors(QStringList names)
{
    all_ = std::move(names);
    allLower_.clear();
    allLower_.reserve(all_.size());
    for (const QString& name : all_)
        allLower_.append(name.toLower());
    refilter();
    emit inputChanged();
}

void AuthorFieldController::refilter()
{
    options_.clear();
    if (input_.isEmpty())
        return;
    const QString wanted = input_.toLower();
    // Both lists share one index, so they must be rebuilt together, as setAllAuthors() does.
    for (qsizetype i = 0; i < allLower_.size(); ++i)
        if (allLower_.at(i).contains(wanted))
            options_.append(all_.at(i));
}

void AuthorFieldController::add(const QString& text)
{
    // addInput() passes input_ itself by reference, so the name is copied before the input is
    // emptied.
    const QString name = text.trimmed();
    if (!name.isEmpty() && !authors_.contains(name)) {
        authors_.append(name);
        emit authorsChanged();
    }
    setInput({});
}

void AuthorFieldController::remove(const QString& name)
{
    if (authors_.removeOne(name))
        emit authorsChanged();
}

void AuthorFieldController::setAuthors(QStringList names)
{
    authors_ = std::move(names);
    emit authorsChanged();
}

bool AuthorFieldController::isPlaceholder(const QString& name)
{
    static const QStringList placeholders = {
        QStringLiteral("unknown author"),    QStringLiteral("auteur inconnu"),
        QStringLiteral("autor desconocido"), QStringLiteral("unbekannter autor"),
        QStringLiteral("unknown"),           QStringLiteral("inconnu")};
    // The whole text must match: "Unknown" is a placeholder, "Unknown Soldier" is not. Blank text
    // counts as one.
    const QString folded = name.toLower().trimmed();
    return folded.isEmpty() || placeholders.contains(folded);
}

QStringList AuthorFieldController::namesFromLookup(const QString& text)
{
    QStringList names;
    if (!text.contains(QLatin1Char(','))) {
        if (!isPlaceholder(text))
            names.append(text.trimmed());
        return names;
    }
    // "First, , Unknown, Second" gives "First" and "Second".
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!isPlaceholder(name))
            names.append(name);
    }
    return names;
}

} // namespace vellumora
