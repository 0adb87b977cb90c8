#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace vellumora {

// A text per language code ("fr", "en", "default", ...), in file order.
using LanguageMap = QList<std::pair<QString, QString>>;

// A reading list whose text cannot be read as one: a wrong form of a value, a list over the
// limits, an unresolvable title. The message is shown as it is.
class ListFormatError : public std::runtime_error
{
public:
    explicit ListFormatError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// One book of a reading list. A list entry that is a plain text is a book with that ISBN alone.
struct CuratedBook
{
    QString isbn;
    std::optional<QString> note;
    // Another edition of the same work per language code.
    LanguageMap altEditions;
    std::optional<QString> publisher;
    std::optional<QString> publishedDate;
    std::optional<QString> description;
    std::optional<QStringList> authors;
    std::optional<QString> coverUrl;

    // The ISBN to use for readers of `language`: its alternative edition for exactly that code,
    // else the entry's own.
    QString isbnFor(const QString& language) const;
    // The title the note gives: the part before the first " - " when that does not start the
    // note, trimmed; else the whole note.
    std::optional<QString> titleFromNote() const;
};

// A reading list in memory: a shared list file or a curated list of the application.
struct CuratedList
{
    QString id;
    LanguageMap title;
    LanguageMap description;
    std::optional<QString> coverUrl;
    QStringList tags;
    QList<CuratedBook> books;
    // The languages the books are in; read only from curated lists.
    QStringList contentLanguages;

    // The text for `language`, else "en", else "default", else the first in file order. The title
    // raises ListFormatError when the list has none; the description is none then.
    QString getTitle(const QString& language) const;
    std::optional<QString> getDescription(const QString& language) const;

    // The same resolution over any language map; none for an empty map.
    static std::optional<QString> resolve(const LanguageMap& texts, const QString& language);
};

// A category of the curated lists shipped with the application: its name per language and its
// lists' ids in display order.
struct CuratedCategory
{
    QString id;
    LanguageMap title;
    QString icon = QStringLiteral("list");
    QStringList lists;

    // The title for `language`, else "en", else the first in file order (a category title is
    // always a map, so it has no "default").
    QString getTitle(const QString& language) const;
};

} // namespace vellumora
