#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellumora {

// One catalogue entry as the whole application holds it. Immutable: build it from Fields (every
// field by name), from the JSON form, as a copy with one field changed, or for a whole list
// through BookListBuilder.
class Book
{
public:
    struct Fields
    {
        std::optional<std::int64_t> id;
        QString title;
        std::optional<QString> isbn;
        std::optional<QString> summary;
        std::optional<QString> publisher;
        std::optional<std::int64_t> publicationYear;
        std::optional<QString> readingStatus;
        std::optional<QDateTime> finishedReadingAt;
        std::optional<QDateTime> startedReadingAt;
        std::optional<QString> author;
        std::optional<QStringList> subjects;
        std::optional<QString> storedCoverUrl;
        std::optional<std::int64_t> userRating;
        bool owned = true;
        std::optional<double> price;
        std::optional<QStringList> digitalFormats;
        std::optional<QString> language;
        std::optional<std::int64_t> availableCopies;
        bool isPrivate = false;
        std::optional<std::int64_t> pageCount;
        std::optional<QDateTime> addedAt;
        std::optional<QDateTime> hubCoverUploadFailedAt;
    };

    explicit Book(Fields&& fields);
    explicit Book(const Fields& fields);
    Book(const Book& other) noexcept;
    Book(Book&& other) noexcept;
    Book& operator=(const Book& other) noexcept;
    Book& operator=(Book&& other) noexcept;
    ~Book();

    // Throws JsonTypeError on a value of the wrong kind or a missing title.
    static Book fromJson(const nlohmann::ordered_json& json);
    // The 24-key JSON form; "created_at" and "updated_at" hold the current local time.
    nlohmann::ordered_json toJson() const;

    // A book of a long list keeps its own texts as UTF-8 and shares the texts that repeat from
    // book to book; a text is converted the first time it is asked for and then kept with the
    // book, so every reference stays valid as long as the book (or a copy of it) lives. Copies
    // share everything. Any thread may read a book.
    const Fields& fields() const;
    std::optional<std::int64_t> id() const;
    const QString& title() const;
    const std::optional<QString>& isbn() const;
    const std::optional<QString>& summary() const;
    const std::optional<QString>& publisher() const;
    std::optional<std::int64_t> publicationYear() const;
    const std::optional<QString>& readingStatus() const;
    std::optional<QDateTime> finishedReadingAt() const;
    std::optional<QDateTime> startedReadingAt() const;
    const std::optional<QString>& author() const;
    const std::optional<QStringList>& subjects() const;
    const std::optional<QString>& storedCoverUrl() const;
    std::optional<std::int64_t> userRating() const;
    bool owned() const;
    std::optional<double> price() const;
    const std::optional<QStringList>& digitalFormats() const;
    const std::optional<QString>& language() const;
    std::optional<std::int64_t> availableCopies() const;
    bool isPrivate() const;
    std::optional<std::int64_t> pageCount() const;
    std::optional<QDateTime> addedAt() const;
    std::optional<QDateTime> hubCoverUploadFailedAt() const;

    // The stored UTF-8 form, for code that reads a text of every book of a list and keeps none
    // (the list's keys, the grid's tiles), so that nothing is converted for good.
    std::string_view titleUtf8() const;
    std::optional<std::string_view> isbnUtf8() const;
    std::optional<std::string_view> storedCoverUrlUtf8() const;
    // The reading dates without a copy (null when absent), for code that reads them for every
    // book of a list (the statistics).
    const QDateTime* finishedReadingAtIfAny() const;
    const QDateTime* startedReadingAtIfAny() const;

    // The cover to show: the stored one, else the Open Library cover of the ISBN.
    std::optional<QString> coverUrl() const;
    std::optional<QString> largeCoverUrl() const;
    // No trimming: a cover of blanks still counts as one.
    bool hasPersistedCover() const;
    // Added fewer than 7 whole days ago (an addedAt in the future counts as new).
    bool isNew() const;
    bool isNew(const QDateTime& now) const;

    Book copyWithRating(std::optional<std::int64_t> rating) const;
    Book copyWithCoverUrl(std::optional<QString> storedCoverUrl) const;

    // "To Read" → "to_read", "Wanted" → "wanting": lower-cased, blanks become "_".
    static QString normaliseReadingStatus(const QString& statusText);
    // A stored cover that is blank after trimming is no cover; any other text is kept unchanged.
    static std::optional<QString> storedCoverFromText(QString text);

    struct Record;

private:
    friend class BookListBuilder;
    // Takes over one reference to `record`.
    explicit Book(Record* record) noexcept : d_(record) {}

    Record* d_;
};

} // namespace vellumora

Q_DECLARE_TYPEINFO(vellumora::Book, Q_RELOCATABLE_TYPE);
