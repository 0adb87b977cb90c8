/*
 * Turns a collection and its books into YAML text, writes that to a temporary file and passes the
 * file to the share sheet. shareCollection runs the steps in order: loadBooks, exportToYaml, the
 * write into shareFolder, then the sheet, so a list that cannot be loaded or written raises before
 * the sheet opens. The YAML is assembled by hand: titles, descriptions and book texts must go
 * through quoted, which escapes them, while the id can stand bare because sanitizeId leaves only
 * a-z, 0-9 and dashes.
 */
#include "services/import_export/collection_export_service.h"

#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/http/http_client.h"
#include "services/translation_service.h"
#include "utils/locale/number_format.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vellumora {

namespace {

// A missing key, a null, a value that is not a string and a book that is not an object all give an
// empty text, so callers need only one test.
QString bookTextOf(const nlohmann::ordered_json& book, const char* key)
{
    const auto it = book.find(key);
    if (it == book.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// The key is written unescaped with its indent and list dash: "  - isbn" starts a new list item,
// and "    note" lines up with it as the second field of that item.
void quoted(QString& out, const char* key, const QString& value)
{
    out += QLatin1String(key);
    out += QLatin1String(": \"");
    out += CollectionExportService::escapeYaml(value);
    out += QLatin1String("\"\n");
}

// The collection's books as the local API lists them. Unlike ApiService::getCollectionBooks, a
// failure raises: a collection that cannot be read is not shared as an empty list.
QCoro::Task<nlohmann::ordered_json> loadBooks(const ApiService& api, QString collectionId)
{
    // Bridge mode asks the core's own server, started again first when it stopped.
    HttpClient client = api.mainClient();
    if (api.useFfi())
        client = co_await ApiService::getLocalClient();
    const HttpResponse reply =
        co_await client.get(QStringLiteral("/api/collections/") + collectionId + "/books");
    // Two reply shapes are accepted, a bare array or an object with an array under "books". An
    // empty array is a valid answer; anything else raises.
    if (reply.data.is_array())
        co_return reply.data;
    if (reply.data.is_object()) {
        if (const auto books = reply.data.find("books");
            books != reply.data.end() && books->is_array())
            co_return *books;
    }
    throw AppException(QStringLiteral("The collection's books could not be read"));
}

} // namespace

CollectionExportService::CollectionExportService(ApiService& api, ShareSheet& shareSheet,
                                                 AppLocale locale)
    : api_(api), shareSheet_(shareSheet), locale_(std::move(locale))
{
}

QString CollectionExportService::escapeYaml(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    // Works on UTF-16 units; both halves of a surrogate pair fall through to the default case
    // unchanged, so characters such as emoji stay whole.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        // Without this, a backslash followed by n in a title would be read back as a line break.
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Other control characters, the line and paragraph separators and the two
            // non-characters are escaped: a reader may take some of them as line breaks.
            if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0xFFFE ||
                u == 0xFFFF)
                out +=
                    QStringLiteral("\\u%1").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// Reduces a name to lower-case words joined by single dashes: "Été à Paris!" gives "ete-a-paris".
// A name with nothing to keep gives an empty text.
QString CollectionExportService::sanitizeId(const QString& name)
{
    // clang-format off
    static const std::pair<const char16_t*, char> folds[] = {
        {u"àáâãäå", 'a'}, {u"èéêë", 'e'}, {u"ìíîï", 'i'}, {u"òóôõö", 'o'}, {u"ùúûü", 'u'},
        {u"ç", 'c'}};
    // clang-format on
    QString out;
    // Remembers that a separator was skipped. The dash is written only ahead of the next kept
    // character, so runs collapse to one and none appears at either end.
    bool dash = false;
    for (QChar c : name.toLower()) {
        for (const auto& [letters, plain] : folds)
            if (QStringView(letters).contains(c))
                c = QLatin1Char(plain);
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (kept) {
            if (dash && !out.isEmpty())
                out += QLatin1Char('-');
            out += c;
        }
        dash = !kept;
    }
    return out;
}

QString CollectionExportService::exportToYaml(const Collection& collection,
                                              const nlohmann::ordered_json& books,
                                              const QDateTime& exportedAt)
{
    QString out;
    // An estimate to save reallocations, not a limit: 10 books reserve 256 + 960 = 1216 units.
    out.reserve(256 + static_cast<qsizetype>(books.size()) * 96);
    out += QLatin1String("# Vellumora Curated List\n# Exported: ");
    out += exportedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    out += QLatin1String("\n\nid: ");
    out += sanitizeId(collection.name());
    out += QLatin1String("\nversion: 1\n\n");
    quoted(out, "title", collection.name());
    if (const auto& description = collection.description(); description && !description->isEmpty())
        quoted(out, "description", *description);
    out += QLatin1String("\n\nbooks:\n");
    // Anything but an array gives a document with the heading and no entries.
    if (!books.is_array())
        return out;
    for (const auto& book : books) {
        const QString isbn = bookTextOf(book, "isbn");
        // The ISBN is what identifies an entry, so a book without one is left out.
        if (isbn.isEmpty())
            continue;
        QString title = bookTextOf(book, "title");
        QString author = bookTextOf(book, "author");
        quoted(out, "  - isbn", isbn);
        // A book titled "Dune" with no author gives the note "Dune - Unknown".
        quoted(out, "    note",
               (title.isEmpty() ? QStringLiteral("Unknown") : title) + QStringLiteral(" - ") +
                   (author.isEmpty() ? QStringLiteral("Unknown") : author));
    }
    return out;
}

// The folder is made on the first call and reused until the program ends, when QTemporaryDir
// removes it with its files. Shared files therefore remain after shareCollection returns. If
// making it failed, each later call raises too, as the static is not built again.
QString CollectionExportService::shareFolder()
{
    // QTemporaryDir makes a new folder that only this user may enter, so nobody else can read
    // the list or plant a link under its name.
    static QTemporaryDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                    .filePath(QStringLiteral("vellumora-share-XXXXXX")));
    if (!folder.isValid())
        throw AppException(QStringLiteral("Cannot make a folder for shared files: ") +
                           folder.errorString());
    return folder.path();
}

// Takes the collection by value so that it lasts across the suspensions. The share sheet and
// locale are read after the first one, so the service must live until the task ends.
QCoro::Task<ShareSheet::Outcome> CollectionExportService::shareCollection(Collection collection)
{
    const nlohmann::ordered_json books = co_await loadBooks(api_, collection.id());
    const QString text = exportToYaml(collection, books, QDateTime::currentDateTime());
    // Names that reduce to the same id share one path, and the later export replaces the earlier
    // file.
    const QString path =
        QDir(shareFolder()).filePath(sanitizeId(collection.name()) + QLatin1String(kFileSuffix));
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // The size is compared in UTF-8 bytes, as text.size() counts UTF-16 units. The file gets its
    // final name only at commit, which must therefore come before the sheet is given the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                           file.errorString());
    const QString subject = QStringLiteral("Vellumora: ") + collection.name();
    // Only a count of exactly 1 takes the singular text; 0 uses the other one.
    const QString shareText = TranslationService::translate(
        locale_,
        books.size() == 1 ? QStringLiteral("collection_share_text_one")
                          : QStringLiteral("collection_share_text_other"),
        {{QStringLiteral("name"), collection.name()},
         {QStringLiteral("count"), NumberFormat::count(qint64(books.size()), locale_)}});
    co_return co_await shareSheet_.shareFile(path, subject, shareText);
}

} // namespace vellumora
