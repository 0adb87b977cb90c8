// Book list import: a CSV, text or xlsx file of books joins the catalogue. Both modes hand the
// file to the core's local API, which reads it, creates the missing shelves and the books in one
// transaction. When that server is not running, bridge mode reads the file here with the same
// rules (booklist/), answers the files that cannot be imported itself, creates the missing
// shelves and then the books one by one through the bridge.

#include "services/api/api_service.h"
#include "services/bridge/ffi_wire_values.h"

#include "booklist/book_list_text.h"
#include "booklist/csv_book_list.h"
#include "booklist/sheet_book_list.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service_support.h"
#include "services/bridge/ffi_service.h"

#include <QFile>
#include <QFileInfo>

#include <deque>

namespace vellumora {

using ffi_wire::qtext;

using namespace api_support;
using booklist::BookListError;
using nlohmann::ordered_json;
using protocol::CoreBook;

namespace {

const QString kBridgePath = QStringLiteral("/api/import");

// How many book creations are on their way to the core at once when the books go one by one:
// one, so that the books are created in the order of the file.
constexpr std::size_t kBooksInFlight = 1;
// A large list takes the core a while to write in one go.
constexpr std::chrono::minutes kBatchTimeout{10};

// The whole file; BookListError when it is too large or cannot be read.
QByteArray readListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BookListError(BookListError::Kind::Unreadable,
                            "The file cannot be read: " + file.errorString().toStdString());
    booklist::checkFileSize(static_cast<std::uint64_t>(file.size()));
    return file.readAll();
}

ordered_json errorList(const QStringList& errors)
{
    ordered_json out = ordered_json::array();
    for (const auto& e : errors)
        out.push_back(utf8(e));
    return out;
}

QString fileNameOf(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// Bridge mode with the core's local server running: the file goes to the core as it is, and the
// core reads it with the same rules (booklist/), creates the missing shelves and then the books in
// one transaction; its answer is the import's. A write per book through the bridge would cost a
// transaction each, several times the insert itself, and reading the file here as well would
// only read it twice. A failure after the file was sent is the import's failure, never a second
// attempt that could create the books twice. None when the local server is not running.
QCoro::Task<std::optional<ApiResponse>> importThroughCore(QString path)
{
    const bool workbook = booklist::isWorkbookName(utf8(path));
    const QString failed =
        workbook ? QStringLiteral("XLSX import failed: ") : QStringLiteral("Import failed: ");
    const QString logged =
        workbook ? QStringLiteral("XLSX import error: ") : QStringLiteral("FFI import error: ");
    QByteArray bytes;
    try {
        bytes = readListFile(path);
    } catch (const BookListError& e) {
        log(logged + qtext(e.what()));
        co_return ApiResponse::withError(booklist::refusalStatus(e.kind()), kBridgePath,
                                         failed + qtext(e.what()));
    }
    const bool serverRunning = co_await ApiService::ensureServerRunning();
    if (!serverRunning) {
        log(QStringLiteral("Local server not running; the books are created one by one"));
        co_return std::nullopt;
    }
    HttpResponse reply;
    try {
        HttpMultipartBody form;
        form.addFile(QStringLiteral("file"), fileNameOf(path), std::move(bytes));
        HttpRequest request =
            HttpRequest::make("POST", QStringLiteral("/api/import/file"), std::move(form));
        request.receiveTimeout = kBatchTimeout;
        reply = co_await ApiService::localServerClient().send(std::move(request));
    } catch (const ApiRequestError& e) {
        if (!e.response()) {
            log(logged + QString::fromUtf8(e.what()));
            co_return ApiResponse::withError(500, kBridgePath,
                                             failed + QString::fromUtf8(e.what()));
        }
        reply = *e.response(); // a refusal: its status and text are the import's answer
    } catch (...) {
        const QString error = errorText(std::current_exception());
        log(logged + error);
        co_return ApiResponse::withError(500, kBridgePath, failed + error);
    }
    if (reply.statusCode != 200) {
        const ordered_json error = valueOf(reply.data, "error");
        co_return ApiResponse::withError(reply.statusCode, kBridgePath,
                                         error.is_string()
                                             ? qtext(error.get<std::string>())
                                             : failed + QString::number(reply.statusCode));
    }
    for (const auto& error : valueOf(reply.data, "errors")) {
        if (error.is_string())
            log((workbook ? QStringLiteral("Error importing ")
                          : QStringLiteral("Error importing book at ")) +
                qtext(error.get<std::string>()));
    }
    co_return ApiResponse::withData(200, kBridgePath, reply.data);
}

struct Created
{
    int imported = 0;
    int failed = 0;
    QStringList errors;
};

// Creates the books in order through the bridge, kBooksInFlight at a time. A failing book is
// logged as `logPrefix` + its place + ": " + the error, counted and reported; the others stay.
QCoro::Task<Created> createBooks(std::vector<CoreBook> books, std::vector<QString> places,
                                 QString logPrefix)
{
    Created created;
    FfiService& ffi = FfiService::instance();
    std::deque<QCoro::Task<CoreBook>> inFlight;
    std::size_t next = 0;
    std::size_t done = 0;
    while (done < books.size()) {
        while (next < books.size() && inFlight.size() < kBooksInFlight)
            inFlight.push_back(ffi.createBook(std::move(books[next++])));
        std::exception_ptr failure;
        try {
            co_await std::move(inFlight.front());
        } catch (...) {
            failure = std::current_exception();
        }
        inFlight.pop_front();
        if (failure) {
            const QString error = errorText(failure);
            log(logPrefix + places[done] + QStringLiteral(": ") + error);
            ++created.failed;
            created.errors.append(places[done] + QStringLiteral(": ") + error);
        } else {
            ++created.imported;
        }
        ++done;
    }
    co_return created;
}

QCoro::Task<ApiResponse> importCsv(QString path)
{
    std::vector<booklist::CsvBookRow> rows;
    QByteArray bytes;
    try {
        bytes = readListFile(path);
        rows = booklist::readCsvBookList(std::string_view(bytes.constData(), bytes.size()),
                                         booklist::kCsvNoTitleMessage);
    } catch (const BookListError& e) {
        if (e.kind() == BookListError::Kind::Rejected)
            co_return ApiResponse::withError(400, kBridgePath, qtext(e.what()));
        log(QStringLiteral("FFI import error: ") + qtext(e.what()));
        co_return ApiResponse::withError(booklist::refusalStatus(e.kind()), kBridgePath,
                                         QStringLiteral("Import failed: ") + qtext(e.what()));
    }

    std::vector<CoreBook> books;
    std::vector<QString> lines;
    QStringList unreadable;
    books.reserve(rows.size());
    lines.reserve(rows.size());
    for (auto& row : rows) {
        const QString line = QString::number(row.line);
        if (row.error) {
            log(QStringLiteral("Error importing book at line ") + line + QStringLiteral(": ") +
                qtext(*row.error));
            unreadable.append(QStringLiteral("line ") + line + QStringLiteral(": ") +
                              qtext(*row.error));
            continue;
        }
        CoreBook book;
        book.title = std::move(row.title);
        book.author = std::move(row.author);
        book.isbn = std::move(row.isbn);
        book.publisher = std::move(row.publisher);
        book.publicationYear = row.publicationYear;
        book.owned = true;
        book.isPrivate = false;
        books.push_back(std::move(book));
        lines.push_back(line);
    }
    rows.clear();
    std::vector<QString> places;
    places.reserve(lines.size());
    for (const auto& line : lines)
        places.push_back(QStringLiteral("line ") + line);
    Created created = co_await createBooks(std::move(books), std::move(places),
                                           QStringLiteral("Error importing book at "));
    created.failed += static_cast<int>(unreadable.size());
    created.errors = unreadable + created.errors;
    co_return ApiResponse::withData(200, kBridgePath,
                                    {{"imported", created.imported},
                                     {"failed", created.failed},
                                     {"errors", errorList(created.errors)},
                                     {"message", "Import successful"}});
}

// Creates the shelves the workbook names that the catalogue lacks; answers how many were made.
QCoro::Task<int> createMissingShelves(std::vector<std::string> wanted, QStringList* errors)
{
    int created = 0;
    try {
        std::vector<std::string> existing;
        const QList<Tag> tags = co_await FfiService::instance().getTags();
        for (const Tag& tag : tags)
            existing.push_back(booklist::lowerCase(utf8(tag.name())));
        for (const auto& name : booklist::shelvesToCreate(wanted, existing)) {
            const QString shelf = qtext(name);
            try {
                co_await FfiService::instance().createTag(shelf);
                ++created;
                log(QStringLiteral("Created shelf: ") + shelf);
            } catch (...) {
                const QString error = errorText(std::current_exception());
                log(QStringLiteral("Error creating shelf \"") + shelf + QStringLiteral("\": ") +
                    error);
                errors->append(QStringLiteral("shelf \"") + shelf + QStringLiteral("\": ") + error);
            }
        }
    } catch (...) {
        log(QStringLiteral("Error fetching/creating shelves: ") +
            errorText(std::current_exception()));
    }
    co_return created;
}

QCoro::Task<ApiResponse> importXlsx(QString path)
{
    booklist::SheetBookList list;
    QByteArray bytes;
    try {
        bytes = readListFile(path);
        list = booklist::readSheetBookList(
            booklist::readFirstSheet(std::string_view(bytes.constData(), bytes.size())));
    } catch (const BookListError& e) {
        if (e.kind() == BookListError::Kind::Rejected)
            co_return ApiResponse::withError(400, kBridgePath, qtext(e.what()));
        log(QStringLiteral("XLSX import error: ") + qtext(e.what()));
        co_return ApiResponse::withError(booklist::refusalStatus(e.kind()), kBridgePath,
                                         QStringLiteral("XLSX import failed: ") + qtext(e.what()));
    }

    QStringList errors;
    int shelvesCreated = 0;
    if (!list.shelves.empty())
        shelvesCreated = co_await createMissingShelves(std::move(list.shelves), &errors);

    const auto summary = [&](const ordered_json& imported, const ordered_json& skipped) {
        QString message = QStringLiteral("XLSX import successful");
        if (shelvesCreated > 0)
            message += QStringLiteral(" (%1 shelves created)").arg(shelvesCreated);
        return ApiResponse::withData(200, kBridgePath,
                                     {{"imported", imported},
                                      {"skipped", skipped},
                                      {"shelves_created", shelvesCreated},
                                      {"errors", errorList(errors)},
                                      {"message", utf8(message)}});
    };

    int skipped = 0;
    std::vector<CoreBook> books;
    std::vector<QString> places;
    books.reserve(list.rows.size());
    for (auto& row : list.rows) {
        if (!row.title) {
            ++skipped;
            continue;
        }
        CoreBook book;
        book.title = std::move(*row.title);
        book.isbn = std::move(row.isbn);
        book.readingStatus = std::move(row.readingStatus);
        if (row.shelf)
            book.subjects = ordered_json::array({*row.shelf}).dump();
        book.owned = row.owned;
        book.isPrivate = false;
        books.push_back(std::move(book));
        places.push_back(QStringLiteral("row ") + QString::number(row.row));
    }
    const Created created = co_await createBooks(std::move(books), std::move(places),
                                                 QStringLiteral("Error importing "));
    errors += created.errors;
    co_return summary(created.imported, skipped + created.failed);
}

} // namespace

QCoro::Task<ApiResponse> ApiService::importBooks(QString filePath)
{
    if (useFfi_) {
        std::optional<ApiResponse> throughCore = co_await importThroughCore(filePath);
        if (throughCore)
            co_return std::move(*throughCore);
        if (booklist::isWorkbookName(utf8(filePath)))
            co_return co_await importXlsx(filePath);
        co_return co_await importCsv(filePath);
    }
    QByteArray content;
    try {
        content = readListFile(filePath);
    } catch (const BookListError& e) {
        const bool workbook = booklist::isWorkbookName(utf8(filePath));
        co_return ApiResponse::withError(booklist::refusalStatus(e.kind()),
                                         QStringLiteral("/api/import/file"),
                                         (workbook ? QStringLiteral("XLSX import failed: ")
                                                   : QStringLiteral("Import failed: ")) +
                                             qtext(e.what()));
    }
    HttpMultipartBody form;
    form.addFile(QStringLiteral("file"), fileNameOf(filePath), std::move(content));
    co_return co_await sendMain(
        HttpRequest::make("POST", QStringLiteral("/api/import/file"), std::move(form)));
}

} // namespace vellumora
