// The copies of the books: listing, creation (with the library the copy belongs to, and the
// first-run set-up when the core has no library row yet), update and deletion.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service.h"

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

QString copyPath(std::int64_t copyId)
{
    return QStringLiteral("/api/copies/%1").arg(copyId);
}

// The core answers a copy for a library without its row with 500 and SQLite's words.
bool isMissingLibrary(const ApiRequestError& error)
{
    // The response is tested first because a request that got no answer carries none. All three
    // conditions must hold: a 500 whose body lacks the words, or the words under another status,
    // stays an ordinary failure that createCopy raises again.
    return error.response() && error.response()->statusCode == 500 &&
           error.response()->bytes.contains("FOREIGN KEY");
}

// The library id for a copy that names none: the one the set-up stored, else (bridge mode) the
// library of the first contact, which the contacts of this installation all share.
QCoro::Task<ordered_json> defaultLibraryId(AuthService auth, bool bridge)
{
    // Stays empty until a source yields an id. A throwing getLibraryId is logged and treated like
    // an absent id, so the contacts can still be asked in bridge mode.
    std::optional<qint64> id;
    try {
        id = co_await auth.getLibraryId();
    } catch (...) {
        log(QStringLiteral("⚠️ Failed to get library_id from AuthService: ") +
            errorText(std::current_exception()));
    }
    if (!id && bridge) {
        std::exception_ptr failure;
        try {
            const QList<Contact> contacts = co_await FfiService::instance().getContacts();
            if (!contacts.isEmpty()) {
                const std::optional<std::int64_t> owner = contacts.first().libraryOwnerId();
                log(QStringLiteral("🔍 Recovered library_id ") +
                    (owner ? QString::number(*owner) : QStringLiteral("null")) +
                    QStringLiteral(" from local contacts"));
                // Saving comes before the assignment, so a throwing saveLibraryId leaves `id`
                // empty and the answer is null even though an owner was found. A contact without
                // an owner saves nothing.
                if (owner) {
                    co_await auth.saveLibraryId(*owner);
                    id = *owner;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            log(QStringLiteral("⚠️ Failed to recover library_id from contacts: ") +
                errorText(failure));
    }
    // With no id the result is a JSON null, which createCopy sends as it is.
    co_return id ? ordered_json(*id) : ordered_json();
}

} // namespace

QCoro::Task<ApiResponse> ApiService::getBookCopies(std::int64_t bookId)
{
    log(QStringLiteral("📦 getBookCopies: bookId=%1").arg(bookId));
    const QString path = QStringLiteral("/api/books/%1/copies").arg(bookId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("GET", path));
    // In bridge mode a failure becomes a 200 with no copies and a total of 0, so the caller cannot
    // tell it from a book without copies; the log is the only trace. In HTTP mode nothing is
    // caught here.
    try {
        co_return ApiResponse::fromHttp(co_await localServerClient().get(path));
    } catch (...) {
        log(QStringLiteral("❌ getBookCopies error: ") + errorText(std::current_exception()));
    }
    co_return ApiResponse::withData(200, path, {{"copies", ordered_json::array()}, {"total", 0}});
}

QCoro::Task<ApiResponse> ApiService::createCopy(ordered_json copy)
{
    const QString path = QStringLiteral("/api/copies");
    // Only an absent key is filled in. A caller who passes "library_id" as null keeps the null,
    // and no default is looked up.
    if (!copy.contains("library_id"))
        copy["library_id"] = co_await defaultLibraryId(auth_, useFfi_);
    if (!copy.contains("is_temporary"))
        copy["is_temporary"] = false;

    // Takes the body by value so that `copy` is still whole for the second attempt. The closure
    // holds `this` and `path` for the running coroutine, so it must outlive every task it returns;
    // both are awaited inside createCopy.
    const auto attempt = [this, path](ordered_json body) -> QCoro::Task<ApiResponse> {
        // A reference into `body`, valid for the check only, since the body is moved into the
        // request afterwards.
        const ordered_json& library = body["library_id"];
        // The number 3 and null pass, the string "3" does not. As this is a coroutine, the
        // exception reaches the caller through the co_await and is then handled like any failure
        // without a missing library.
        if (!library.is_null() && !library.is_number_integer())
            throw AppException(QStringLiteral("library_id must be an integer or null"));
        const HttpClient client = useFfi_ ? localServerClient() : main_;
        co_return ApiResponse::fromHttp(co_await client.post(path, std::move(body)));
    };

    // C++ forbids co_await inside a catch handler, so the failure is carried out of it and the
    // set-up and retry run afterwards.
    std::exception_ptr failure;
    try {
        co_return co_await attempt(copy);
    } catch (...) {
        failure = std::current_exception();
    }

    bool missingLibrary = false;
    // Rethrowing is how the type of a stored exception is found. Anything other than an
    // ApiRequestError leaves `missingLibrary` false.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        missingLibrary = isMissingLibrary(error);
        if (!missingLibrary && error.response() && !error.response()->bytes.isEmpty())
            log(QStringLiteral("❌ createCopy error details: ") +
                QString::fromUtf8(error.response()->bytes));
    } catch (...) {
    }
    // Failures of other kinds go to the caller unchanged; the set-up must not run for them.
    if (!missingLibrary) {
        log(QStringLiteral("❌ createCopy error: ") + errorText(failure));
        std::rethrow_exception(failure);
    }

    log(QStringLiteral("❌ Db Uninitialized Error: Missing Default Library (ID 1)."));
    log(QStringLiteral("🛠️ Attempting Self-Healing: Running Auto-Setup..."));
    std::exception_ptr setupFailure;
    try {
        // The set-up has to finish before the id is read again. If there is still no id, control
        // falls through to the BORROW_SETUP error without a log line of its own.
        co_await setup(fallbackLibraryName());
        const std::optional<qint64> id = co_await auth_.getLibraryId();
        if (id) {
            log(QStringLiteral("✅ Auto-Setup Successful! Retrying createCopy with new Library ID: "
                               "%1")
                    .arg(*id));
            // Replaces even an id the caller named, because the core has just refused it. There is
            // one retry: if it fails too, for whatever reason, that counts as a failed set-up.
            copy["library_id"] = *id;
            co_return co_await attempt(copy);
        }
    } catch (...) {
        setupFailure = std::current_exception();
    }
    if (setupFailure)
        log(QStringLiteral("❌ Auto-Setup Failed: ") + errorText(setupFailure));
    throw AppException(QStringLiteral("BORROW_SETUP"));
}

QCoro::Task<ApiResponse> ApiService::updateCopy(std::int64_t copyId, ordered_json copy)
{
    log(QStringLiteral("📦 updateCopy: copyId=%1, data=").arg(copyId) +
        QString::fromStdString(copy.dump()));
    const QString path = copyPath(copyId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("PUT", path, copy));
    // Called on the spot, and the closure is gone once the statement ends. It therefore captures
    // nothing: path and body are parameters, which live in the coroutine's own frame until the
    // task is awaited.
    auto onLocalServer = [](QString to, ordered_json body) -> QCoro::Task<ApiResponse> {
        co_return ApiResponse::fromHttp(co_await localServerClient().put(to, std::move(body)));
    }(path, std::move(copy));
    co_return co_await rethrowLogged(QStringLiteral("❌ updateCopy error: "),
                                     std::move(onLocalServer));
}

QCoro::Task<ApiResponse> ApiService::deleteCopy(std::int64_t copyId)
{
    // One request serves both modes. Failures are not caught here, so unlike getBookCopies this
    // never turns one into a success.
    const HttpRequest request = HttpRequest::make("DELETE", copyPath(copyId));
    if (!useFfi_)
        co_return co_await sendMain(request);
    co_return ApiResponse::fromHttp(co_await localServerClient().send(request));
}

} // namespace vellumora
