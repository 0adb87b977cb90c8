#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// One catalogue entry as the whole application holds it. Immutable: build it from Fields (every
// field by name), from the JSON form, or as a copy with one field changed.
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

    explicit Book(Fields&& fields) : f_(std::move(fields)) {}
    explicit Book(const Fields& fields) : f_(fields) {}

    // Throws JsonTypeError on a value of the wrong kind or a missing title.
    static Book fromJson(const nlohmann::ordered_json& json);
    // The 24-key JSON form; "created_at" and "updated_at" hold the current local time.
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return f_; }
    const std::optional<std::int64_t>& id() const { return f_.id; }
    const QString& title() const { return f_.title; }
    const std::optional<QString>& isbn() const { return f_.isbn; }
    const std::optional<QString>& summary() const { return f_.summary; }
    const std::optional<QString>& publisher() const { return f_.publisher; }
    const std::optional<std::int64_t>& publicationYear() const { return f_.publicationYear; }
    const std::optional<QString>& readingStatus() const { return f_.readingStatus; }
    const std::optional<QDateTime>& finishedReadingAt() const { return f_.finishedReadingAt; }
    const std::optional<QDateTime>& startedReadingAt() const { return f_.startedReadingAt; }
    const std::optional<QString>& author() const { return f_.author; }
    const std::optional<QStringList>& subjects() const { return f_.subjects; }
    const std::optional<QString>& storedCoverUrl() const { return f_.storedCoverUrl; }
    const std::optional<std::int64_t>& userRating() const { return f_.userRating; }
    bool owned() const { return f_.owned; }
    const std::optional<double>& price() const { return f_.price; }
    const std::optional<QStringList>& digitalFormats() const { return f_.digitalFormats; }
    const std::optional<QString>& language() const { return f_.language; }
    const std::optional<std::int64_t>& availableCopies() const { return f_.availableCopies; }
    bool isPrivate() const { return f_.isPrivate; }
    const std::optional<std::int64_t>& pageCount() const { return f_.pageCount; }
    const std::optional<QDateTime>& addedAt() const { return f_.addedAt; }
    const std::optional<QDateTime>& hubCoverUploadFailedAt() const
    {
        return f_.hubCoverUploadFailedAt;
    }

    // The cover to show: the stored one, else the Open Library cover of the ISBN.
    std::optional<QString> coverUrl() const;
    std::optional<QString> largeCoverUrl() const;
    // No trimming: a cover of blanks still counts as one.
    bool hasPersistedCover() const { return f_.storedCoverUrl && !f_.storedCoverUrl->isEmpty(); }
    // Added fewer than 7 whole days ago (an addedAt in the future counts as new).
    bool isNew() const;
    bool isNew(const QDateTime& now) const;

    Book copyWithRating(std::optional<std::int64_t> rating) const;
    Book copyWithCoverUrl(std::optional<QString> storedCoverUrl) const;

    // "To Read" → "to_read", "Wanted" → "wanting": lower-cased, blanks become "_".
    static QString normaliseReadingStatus(const QString& statusText);
    // A stored cover that is blank after trimming is no cover; any other text is kept unchanged.
    static std::optional<QString> storedCoverFromText(QString text);

private:
    Fields f_;
};

} // namespace vellumora
