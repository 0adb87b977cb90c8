/*
 * Turns a reading list into a new collection by way of the API service. importFromYaml() parses
 * the text and hands the list to importList(), which resolves the title, creates the collection,
 * then walks the entries in list order, awaiting one step before the next. An entry's book is one
 * already taken in this import, else one from the catalogue, else one made by createBook(). A
 * failed parse or a failed creation of the collection ends the import with an error in the result;
 * a failing entry merely adds to skipped.
 */
#include "services/import_export/collection_import_service.h"

#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/import_export/reading_list_reader.h"
#include "utils/covers/cover_source.h"
#include "utils/text/isbn_validator.h"

#include <QDebug>
#include <QRegularExpression>

#include <map>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// None becomes JSON null, so a field without a text is still part of the book sent.
ordered_json jsonText(const std::optional<QString>& text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json();
}

ordered_json lookedUp(const std::optional<ordered_json>& found, const char* key)
{
    // None, a reply that is no object, a missing key and an empty string all give null, so callers
    // have one test for "nothing found". Other values keep the JSON type they came with.
    if (!found || !found->is_object())
        return nullptr;
    const auto it = found->find(key);
    return it == found->end() || (it->is_string() && it->get<std::string>().empty())
               ? ordered_json()
               : *it;
}

// The year of a published date that starts with one ("2001-05-12", "2001"); the core keeps only
// whole years.
std::optional<int> leadingYear(const std::optional<QString>& date)
{
    // The lookahead refuses a fifth digit, so a longer number is not cut down to a year:
    // "2001-05-12" gives 2001, while "20015" and "May 2001" give none.
    static const QRegularExpression year(QStringLiteral("^\\s*(\\d{4})(?!\\d)"));
    if (!date)
        return std::nullopt;
    const auto match = year.match(*date);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<std::int64_t> createdIdOf(const ordered_json& data)
{
    // The id may lie in the reply itself or under "book": {"id": 7} and {"book": {"id": 7}} both
    // give 7. An id that is no integer, such as the text "7", counts as none.
    const ordered_json* holder = &data;
    if (data.is_object() && data.contains("book"))
        holder = &data["book"];
    if (!holder->is_object())
        return std::nullopt;
    const auto it = holder->find("id");
    if (it == holder->end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

} // namespace

CollectionImportService::CollectionImportService(ApiService& api) : api_(api) {}

std::optional<QString> CollectionImportService::validateYaml(const QString& text)
{
    return ReadingListReader::validate(text);
}

QVariantMap CollectionImportService::getPreview(const QString& text, const QString& language)
{
    return ReadingListReader::preview(text, language);
}

QCoro::Task<CollectionImportResult> CollectionImportService::importFromYaml(QString text,
                                                                            bool owned,
                                                                            QString readingStatus,
                                                                            QString language)
{
    std::optional<CuratedList> list;
    try {
        list = ReadingListReader::parse(text);
    } catch (const ListFormatError& e) {
        CollectionImportResult failed;
        failed.error = e.message();
        co_return failed;
    }
    co_return co_await importList(language, std::move(*list), readingStatus, owned);
}

QCoro::Task<CollectionImportResult> CollectionImportService::importList(QString language,
                                                                        CuratedList list,
                                                                        QString readingStatus,
                                                                        bool owned)
{
    // Must stay ahead of createCollection(): getTitle() raises for a list without title, and
    // raising after the creation would leave an empty collection behind.
    const QString title = list.getTitle(language);
    CollectionImportResult result;
    std::exception_ptr refused;
    try {
        result.collection = co_await api_.createCollection(title, list.getDescription(language));
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        result.error = ffi_policy::errorText(refused);
        co_return result;
    }

    // The books of this import by ISBN: an ISBN twice in the list is one book.
    std::map<QString, std::int64_t> taken;
    for (const CuratedBook& entry : list.books) {
        std::exception_ptr failure;
        try {
            const QString isbn = entry.isbnFor(language);
            // Upper-cased so that a check digit x and X give one key. An empty key may be stored
            // below but is not matched, so entries without a usable ISBN are not taken for the
            // same book.
            const QString key = IsbnValidator::clean(isbn).toUpper();
            std::optional<std::int64_t> bookId;
            if (const auto it = taken.find(key); it != taken.end() && !key.isEmpty())
                bookId = it->second;
            if (!bookId) {
                const std::optional<Book> catalogued = co_await api_.findBookByIsbn(isbn);
                if (catalogued)
                    bookId = catalogued->id();
            }
            if (!bookId)
                bookId = co_await createBook(entry, isbn, readingStatus, owned);
            if (!bookId) {
                ++result.skipped;
                continue;
            }
            // Noted before the book joins the collection: if that call fails, a later entry with
            // the same ISBN still reuses the id and tries to join it again.
            taken.emplace(key, *bookId);
            co_await api_.addBookToCollection(result.collection->id(), *bookId);
            // Reached only once the book has joined, so an entry counts exactly once and imported
            // plus skipped equals the number of entries.
            ++result.imported;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            qDebug().noquote() << "Error importing book " + entry.isbn + ": " +
                                      ffi_policy::errorText(failure);
            ++result.skipped;
        }
    }
    co_return result;
}

// The reference parameters stay valid across the awaits because importList() awaits this call at
// once and keeps the entry and the status in its own frame. None means that the book was neither
// created with an id nor found afterwards.
QCoro::Task<std::optional<std::int64_t>>
CollectionImportService::createBook(const CuratedBook& entry, QString isbn,
                                    const QString& readingStatus, bool owned)
{
    const std::optional<ordered_json> found = co_await api_.lookupBook(isbn);
    // Title and author come from the lookup first and from the list second; publisher, year,
    // description and cover go the other way round.
    ordered_json title = lookedUp(found, "title");
    if (title.is_null())
        title = jsonText(entry.titleFromNote().value_or(QStringLiteral("Untitled")));
    ordered_json author = lookedUp(found, "author");
    if (author.is_null() && entry.authors && !entry.authors->isEmpty())
        author = entry.authors->join(QStringLiteral(", ")).toStdString();
    const std::optional<int> year = leadingYear(entry.publishedDate);
    // A list's cover address is kept only where a book's cover may come from.
    std::optional<QString> cover = entry.coverUrl;
    // A refused address does not fail the book: it is dropped, and the looked-up cover takes its
    // place below.
    if (cover && !CoverSource::isKeepableCoverAddress(*cover))
        cover.reset();

    ordered_json book = {
        {"isbn", isbn.toStdString()},
        {"title", title},
        {"reading_status", readingStatus.toStdString()},
        {"owned", owned},
        {"author", author},
        {"publisher", entry.publisher ? jsonText(entry.publisher) : lookedUp(found, "publisher")},
        {"publication_year", year ? ordered_json(*year) : lookedUp(found, "year")},
        {"description",
         entry.description ? jsonText(entry.description) : lookedUp(found, "summary")},
        {"cover_url", cover ? jsonText(cover) : lookedUp(found, "cover_url")}};
    const ApiResponse created = co_await api_.createBook(std::move(book));
    if (created.hasStatus(201)) {
        if (const auto id = createdIdOf(created.data))
            co_return id;
    }
    // Also reached by a 201 reply without a usable id: the catalogue is asked for the ISBN just
    // sent, and a book found there counts as this entry's.
    const std::optional<Book> stored = co_await api_.findBookByIsbn(isbn);
    if (!stored)
        co_return std::nullopt;
    co_return stored->id();
}

} // namespace vellumora
