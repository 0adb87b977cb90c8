#include "models/book_list/book_list_json.h"

#include "models/book_list/book_list_builder.h"
#include "models/books/book_json_fields.h"
#include "utils/json/json_object_reader.h"
#include "utils/json/json_stream_writer.h"
#include "utils/json/simd_json_value.h"
#include "utils/locale/date_format.h"

namespace vellumora {
namespace {

namespace od = simdjson::ondemand;
using simd_json::check;
using simd_json::typeName;

constexpr const char* kBookListModel = "book";

// A list of texts from its JSON text (already read once as a list), with the reader's rule for
// its elements.
QStringList textListOfJson(std::string_view raw, std::string_view key)
{
    QStringList out;
    for (const Json& item : Json::parse(raw)) {
        if (!item.is_string()) {
            JsonObjectReader::failKind(kBookListModel, key, "a list of texts",
                                       "a list holding a non-text");
        }
        out.append(QString::fromStdString(item.get<std::string>()));
    }
    return out;
}

// Applies one key's value to the draft, with the rules of book_json::apply: null resets the field
// to its default, the last key wins. Texts stay views into the parsed document.
void applyToDraft(BookListBuilder::Draft& d, book_json::Key key, simd_json::Value& v,
                  bool& hasTitle, BookListBuilder& list)
{
    using book_json::Key;
    using Shared = BookListBuilder::Shared;
    const bool null = v.isNull();
    auto view = [&]() -> std::optional<std::string_view> {
        return null ? std::nullopt : std::optional(v.utf8());
    };
    auto shared = [&](Shared field) {
        return null ? BookShared<QString>() : list.text(field, v.utf8());
    };
    auto sharedList = [&](Shared field, std::string_view name) {
        if (null)
            return BookShared<QStringList>();
        const std::string_view raw = v.rawList();
        return list.list(field, raw, [raw, name] { return textListOfJson(raw, name); });
    };
    auto integer = [&] { return null ? std::nullopt : std::optional(v.integer()); };
    switch (key) {
    case Key::Unknown:
        return;
    case Key::Id:
        d.id = integer();
        return;
    case Key::Title:
        hasTitle = !null;
        if (!null)
            d.title = v.utf8();
        return;
    case Key::Isbn:
        d.isbn = view();
        return;
    case Key::Summary:
        d.summary = view();
        return;
    case Key::Publisher:
        d.publisher = shared(Shared::Publisher);
        return;
    case Key::Author:
        d.author = shared(Shared::Author);
        return;
    case Key::Language:
        d.language = shared(Shared::Language);
        return;
    case Key::PublicationYear:
        d.publicationYear = integer();
        return;
    case Key::UserRating:
        d.userRating = integer();
        return;
    case Key::AvailableCopies:
        d.availableCopies = integer();
        return;
    case Key::PageCount:
        d.pageCount = integer();
        return;
    case Key::ReadingStatus:
        if (null) {
            d.readingStatus = {};
        } else if (v.isString()) {
            const std::string_view status = v.utf8();
            d.readingStatus = list.text(Shared::Status, status, [status] {
                return std::optional(Book::normaliseReadingStatus(simd_json::fromUtf8(status)));
            });
        } else {
            d.readingStatus = BookShared<QString>::of(Book::normaliseReadingStatus(v.textForm()));
        }
        return;
    case Key::FinishedReadingAt:
        d.finishedReadingAt = null ? std::nullopt : v.date();
        return;
    case Key::StartedReadingAt:
        d.startedReadingAt = null ? std::nullopt : v.date();
        return;
    case Key::AddedAt:
        d.addedAt = null ? std::nullopt : v.date();
        return;
    case Key::HubCoverUploadFailedAt:
        d.hubCoverUploadFailedAt = null ? std::nullopt : v.date();
        return;
    case Key::CoverUrl:
        d.storedCoverUrl = null ? std::nullopt : BookListBuilder::storedCoverFromUtf8(v.utf8());
        return;
    case Key::Subjects:
        d.subjects = sharedList(Shared::Subjects, "subjects");
        return;
    case Key::DigitalFormats:
        d.digitalFormats = sharedList(Shared::Formats, "digital_formats");
        return;
    case Key::Owned:
        d.owned = null ? true : v.boolean();
        return;
    case Key::Private:
        d.isPrivate = null ? false : v.boolean();
        return;
    case Key::Price:
        d.price = null ? std::nullopt : std::optional(v.number());
        return;
    }
}

// Reads one book object of the list.
Book readListBook(od::value& element, BookListBuilder& list)
{
    const od::json_type type = check(element.type());
    if (type != od::json_type::object) {
        JsonObjectReader::failKind(kBookListModel, {}, "an object", typeName(type));
    }
    BookListBuilder::Draft d;
    bool hasTitle = false;
    for (auto field : check(element.get_object())) {
        od::field fld = check(std::move(field));
        const std::string_view key = check(fld.unescaped_key());
        const book_json::Key k = book_json::keyOf(key);
        if (k == book_json::Key::Unknown) {
            continue; // skipped by the iterator
        }
        simd_json::Value value(fld.value(), kBookListModel, key);
        applyToDraft(d, k, value, hasTitle, list);
    }
    if (!hasTitle) {
        JsonObjectReader::failKind(kBookListModel, "title", "a text", "null");
    }
    return list.add(std::move(d));
}

struct StreamSink
{
    JsonStreamWriter& w;
    std::string scratch;

    void put(const char* key, const QString& v)
    {
        w.key(key);
        w.value(v);
    }
    void put(const char* key, bool v)
    {
        w.key(key);
        w.value(v);
    }
    template <class T> void put(const char* key, const std::optional<T>& v)
    {
        w.key(key);
        if (!v) {
            w.null();
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            scratch.clear();
            DateFormat::appendFormatted(scratch, *v);
            w.value(std::string_view(scratch));
        } else if constexpr (std::is_same_v<T, QStringList>) {
            w.beginArray();
            for (const QString& s : *v) {
                w.value(s);
            }
            w.endArray();
        } else {
            w.value(*v);
        }
    }
};

} // namespace

const std::size_t BookListJson::kPadding = simdjson::SIMDJSON_PADDING;

QList<Book> BookListJson::parse(std::string_view document)
{
    return parse(document, 0);
}

QList<Book> BookListJson::parse(std::string_view document, std::size_t padding)
{
    od::document doc = simd_json::iterate(document, padding);
    QList<Book> books;
    if (check(doc.type()) != od::json_type::object) {
        return books;
    }
    for (auto field : check(doc.get_object())) {
        od::field fld = check(std::move(field));
        if (check(fld.unescaped_key()) != "books") {
            continue;
        }
        od::value list = fld.value();
        if (check(list.type()) != od::json_type::array) {
            books.clear(); // the last "books" key wins, as in a parsed object
            continue;
        }
        od::array array = check(list.get_array());
        books.clear();
        books.reserve(qsizetype(check(array.count_elements())));
        BookListBuilder builder;
        for (auto element : array) {
            od::value v = check(std::move(element));
            books.append(readListBook(v, builder));
        }
    }
    return books;
}

std::string BookListJson::write(const QList<Book>& books)
{
    std::string out;
    out.reserve(std::size_t(books.size()) * 700 + 16);
    JsonStreamWriter w(out);
    StreamSink sink{w, {}};
    const QString now = DateFormat::nowText();
    w.beginObject();
    w.key("books");
    w.beginArray();
    for (const Book& book : books) {
        w.beginObject();
        book_json::write(book, now, sink);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return out;
}

} // namespace vellumora
