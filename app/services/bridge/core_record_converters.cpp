/*
 * Builds domain values from the core's records, and a few JSON objects from its answers. Books
 * take the longest way: both overloads end in a draft given to a BookListBuilder, through which
 * books of one list share repeated texts and subject lists. Contacts, collections, tags and covers
 * are copied field by field. Dates are treated in two ways: a book date that cannot be read
 * becomes none, while a broken membership date in a collection stops the conversion.
 */
#include "services/bridge/core_record_converters.h"

#include "services/bridge/ffi_wire_values.h"
#include "utils/json/json_errors.h"
#include "utils/locale/date_format.h"

#include <QDebug>

namespace vellumora {

using ffi_wire::qtext;

namespace {

template <class T> std::optional<std::int64_t> wide(const std::optional<T>& value)
{
    if (!value)
        return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<QDateTime> lenientDate(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    return DateFormat::parseLenient(std::string_view(*value));
}

std::optional<QStringList> textList(const std::optional<std::vector<std::string>>& values)
{
    if (!values)
        return std::nullopt;
    QStringList out;
    out.reserve(static_cast<qsizetype>(values->size()));
    for (const auto& v : *values)
        out.append(QString::fromStdString(v));
    return out;
}

nlohmann::ordered_json jsonText(const std::optional<std::string>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

Book CoreRecordConverters::coreBookToBook(const protocol::CoreBook& r)
{
    // This builder serves one book, so nothing is shared with other books. Code that converts many
    // should keep one builder and call the other overload.
    BookListBuilder list;
    return coreBookToBook(r, list);
}

Book CoreRecordConverters::coreBookToBook(const protocol::CoreBook& r, BookListBuilder& list)
{
    using Shared = BookListBuilder::Shared;
    // An absent text never reaches the builder and gives a default BookShared; an empty text does
    // reach it, so the two are not mixed up.
    const auto sharedText = [&list](Shared field, const std::optional<std::string>& value) {
        return value ? list.text(field, *value) : BookShared<QString>();
    };
    // The views point into the record's own strings, so `r` must stay alive and unchanged until
    // list.add() has taken the draft.
    const auto view = [](const std::optional<std::string>& value) {
        return value ? std::optional<std::string_view>(*value) : std::nullopt;
    };
    BookListBuilder::Draft d;
    d.id = wide(r.id);
    d.title = r.title;
    d.author = sharedText(Shared::Author, r.author);
    d.isbn = view(r.isbn);
    d.summary = view(r.summary);
    d.publisher = sharedText(Shared::Publisher, r.publisher);
    d.publicationYear = wide(r.publicationYear);
    d.readingStatus = list.text(Shared::Status, r.readingStatus ? std::string_view(*r.readingStatus)
                                                                : std::string_view("to_read"));
    d.finishedReadingAt = lenientDate(r.finishedReadingAt);
    d.startedReadingAt = lenientDate(r.startedReadingAt);
    if (r.subjects) {
        const std::string& json = *r.subjects;
        // The builder gets the JSON text together with the function that parses it, so the parse
        // runs only if the builder calls for it. The lambda refers to the record's text and must
        // not be kept beyond it.
        d.subjects = list.list(Shared::Subjects, json, [&json] { return parseSubjects(json); });
    }
    d.storedCoverUrl = view(r.coverUrl);
    d.userRating = wide(r.userRating);
    d.owned = r.owned;
    d.price = r.price;
    // The formats are wrapped directly, without the builder, so each book gets a list of its own.
    if (r.digitalFormats)
        d.digitalFormats = BookShared<QStringList>::of(textList(r.digitalFormats));
    d.isPrivate = r.isPrivate;
    d.pageCount = wide(r.pageCount);
    d.addedAt = lenientDate(r.addedAt);
    d.hubCoverUploadFailedAt = lenientDate(r.hubCoverUploadFailedAt);
    return list.add(std::move(d));
}

Contact CoreRecordConverters::coreContactToContact(const protocol::CoreContact& r)
{
    return Contact(Contact::Fields{
        .id = wide(r.id),
        .type = qtext(r.contactType),
        .name = qtext(r.name),
        .firstName = qtext(r.firstName),
        .email = qtext(r.email),
        .phone = qtext(r.phone),
        .address = qtext(r.address),
        .streetAddress = qtext(r.streetAddress),
        .postalCode = qtext(r.postalCode),
        .city = qtext(r.city),
        .country = qtext(r.country),
        .latitude = r.latitude,
        .longitude = r.longitude,
        .notes = qtext(r.notes),
        .userId = wide(r.userId),
        .libraryOwnerId = wide(r.libraryOwnerId),
        .isActive = r.isActive,
        .hasBook = std::nullopt,
    });
}

Collection CoreRecordConverters::coreCollectionToCollection(const protocol::CoreCollection& r)
{
    return Collection(Collection::Fields{
        .id = qtext(r.id),
        .name = qtext(r.name),
        .description = qtext(r.description),
        .source = qtext(r.source),
        .createdAt = qtext(r.createdAt),
        .updatedAt = qtext(r.updatedAt),
        .totalBooks = r.totalBooks,
        .ownedBooks = r.ownedBooks,
    });
}

CollectionBook
CoreRecordConverters::coreCollectionBookToCollectionBook(const protocol::CoreCollectionBook& r)
{
    // Only checked: a collection whose membership dates are broken fails as a whole.
    DateFormat::parseStrict(QString::fromStdString(r.addedAt));
    return CollectionBook(CollectionBook::Fields{
        .bookId = r.bookId,
        .title = qtext(r.title),
        .author = qtext(r.author),
        .coverUrl = qtext(r.coverUrl),
        .publisher = qtext(r.publisher),
        .publicationYear = wide(r.publicationYear),
        .owned = r.owned,
    });
}

namespace {

// The form the core writes, an array of plain texts without blanks (["a","b > c"]), split
// without a JSON parser: every book of the list has one. Anything else (escapes, blanks, other
// values, a broken text) answers none and goes through the parser.
std::optional<QStringList> plainTextArray(std::string_view s)
{
    // Two characters at least must be there, which also makes the read of s[1] below valid.
    if (s.size() < 2 || s.front() != '[' || s.back() != ']')
        return std::nullopt;
    QStringList out;
    std::size_t i = 1;
    // In "[]" the bracket at 1 is the last of 2 characters, giving an empty list. In "[]]" it is
    // not the last, so the text goes to the parser.
    if (s[i] == ']')
        return i + 1 == s.size() ? std::optional(out) : std::nullopt;
    // Each round takes one quoted text and the character after it. In ["a","b"] the first round
    // starts at 1, finds the closing quote at 3 and the comma at 4; the second starts at 5, closes
    // at 7 and ends at the bracket at 8, the last of 9 characters.
    while (true) {
        if (s[i] != '"')
            return std::nullopt;
        const std::size_t end = s.find('"', i + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view piece = s.substr(i + 1, end - i - 1);
        // After a backslash the quote found above may be an escaped one inside the text, and JSON
        // does not allow raw control characters. Both cases are left to the parser.
        for (const char c : piece)
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
        out.append(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())));
        i = end + 1;
        if (i >= s.size())
            return std::nullopt;
        if (s[i] == ']')
            return i + 1 == s.size() ? std::optional(out) : std::nullopt;
        // The increment steps over the comma, and the bounds test keeps s[i] valid at the top of
        // the next round. A trailing comma, as in ["a",], fails there because a bracket is no
        // quote.
        if (s[i] != ',' || ++i >= s.size())
            return std::nullopt;
    }
}

} // namespace

std::optional<QStringList> CoreRecordConverters::parseSubjects(std::string_view subjects)
{
    if (subjects.empty())
        return std::nullopt;
    // None means only that the text is not in the plain form, so it is no answer yet and the
    // parser decides.
    if (auto plain = plainTextArray(subjects))
        return plain;
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(subjects);
    } catch (const nlohmann::json::exception& e) {
        qDebug().noquote() << QStringLiteral("Error parsing subjects JSON: ") +
                                  QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (!value.is_array())
        return std::nullopt;
    QStringList out;
    out.reserve(static_cast<qsizetype>(value.size()));
    // Non-text elements are kept, not skipped, so the list has as many entries as the array:
    // ["a",1,null] gives "a", "1" and "null".
    for (const auto& element : value)
        out.append(QString::fromStdString(element.is_string() ? element.get<std::string>()
                                                              : element.dump()));
    return out;
}

Tag CoreRecordConverters::coreTagToTag(const protocol::CoreTag& r)
{
    return Tag(Tag::Fields{
        .id = r.id,
        .name = qtext(r.name),
        .parentId = wide(r.parentId),
        .path = QString(),
        .count = r.count,
        .children = {},
    });
}

CoverCandidate
CoreRecordConverters::coreCoverCandidateToCoverCandidate(const protocol::CoreCoverCandidate& r)
{
    return CoverCandidate(qtext(r.url), qtext(r.source));
}

nlohmann::ordered_json CoreRecordConverters::bookMetadataToMap(const protocol::CoreBookMetadata& r)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["title"] = jsonText(r.title);
    out["author"] = jsonText(r.author);
    out["publisher"] = jsonText(r.publisher);
    // The year is a text in this record and stays one, "1999" and not 1999. CoreBookFromMap reads
    // either form.
    out["publication_year"] = jsonText(r.publicationYear);
    out["cover_url"] = jsonText(r.coverUrl);
    out["summary"] = jsonText(r.summary);
    return out;
}

nlohmann::ordered_json CoreRecordConverters::libraryViewStatsFromText(const std::string& stats)
{
    // parse() itself throws on a text that is not JSON; the test after it catches valid JSON of
    // another kind, such as a list or a bare number.
    auto value = nlohmann::ordered_json::parse(stats);
    if (!value.is_object())
        throw JsonTypeError("The library view stats are not a JSON object: " + stats);
    return value;
}

nlohmann::ordered_json CoreRecordConverters::zeroLibraryViewStats()
{
    // Each inner pair starts with a text, so nlohmann reads the braces as an object and not as a
    // list of lists. The empty list has to be asked for by name.
    return {{"total_peer", 0},
            {"total_follower", 0},
            {"total", 0},
            {"daily", nlohmann::ordered_json::array()}};
}

} // namespace vellumora
