/*
 * Converts a list of books to and from JSON text of the form {"books": [...]}. Parsing walks the
 * text once with simdjson's on-demand iterator, fills one Fields per array element and builds the
 * Book from it at the end of the list. Writing streams the books through one sink into a single
 * string. Both directions leave the mapping between keys and fields to book_json, so the code here
 * deals with the structure around the books and with how single values are written.
 */
#include "models/book_list_json.h"

#include "models/book_json_fields.h"
#include "utils/date_format.h"
#include "utils/json_object_reader.h"
#include "utils/json_stream_writer.h"
#include "utils/simd_json_value.h"

namespace vellumora {
namespace {

namespace od = simdjson::ondemand;
using simd_json::check;
using simd_json::typeName;

constexpr const char* kBookListModel = "book";

// Reads one book object into `f` (a fresh Fields); the caller builds the Book in place.
void readBook(od::value& element, Book::Fields& f)
{
    const od::json_type type = check(element.type());
    if (type != od::json_type::object) {
        JsonObjectReader::failKind(kBookListModel, {}, "an object", typeName(type));
    }
    // Keys may come in any order, so the title can only be judged missing once the whole object
    // has been read.
    bool hasTitle = false;
    for (auto field : check(element.get_object())) {
        od::field fld = check(std::move(field));
        const std::string_view key = check(fld.unescaped_key());
        const book_json::Key k = book_json::keyOf(key);
        if (k == book_json::Key::Unknown) {
            continue; // skipped by the iterator
        }
        simd_json::Value value(fld.value(), kBookListModel, key);
        book_json::apply(f, k, value, hasTitle);
    }
    if (!hasTitle) {
        JsonObjectReader::failKind(kBookListModel, "title", "a text", "null");
    }
}

// The target book_json::write puts its fields into. The overload chosen by the value's type
// decides the JSON form; an empty optional still writes its key, with null as the value.
struct StreamSink
{
    JsonStreamWriter& w;
    // Shared by the dates of all books: clear() keeps the capacity, so later dates rarely
    // allocate. The writer must be done with the text before the next date.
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

QList<Book> BookListJson::parse(std::string_view document)
{
    od::document doc = simd_json::iterate(document);
    QList<Book> books;
    // A root that is not an object, such as [], gives an empty list.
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
        // Counting scans ahead and then rewinds the array, so the loop below still starts at the
        // first element.
        books.reserve(qsizetype(check(array.count_elements())));
        for (auto element : array) {
            od::value v = check(std::move(element));
            Book::Fields f;
            readBook(v, f);
            books.emplaceBack(std::move(f));
        }
    }
    return books;
}

std::string BookListJson::write(const QList<Book>& books)
{
    std::string out;
    // An estimate, not a limit: 100 books reserve 70,016 bytes, and the string grows if they need
    // more.
    out.reserve(std::size_t(books.size()) * 700 + 16);
    JsonStreamWriter w(out);
    StreamSink sink{w, {}};
    // Taken once, so that all books of one list are written with the same current time.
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
