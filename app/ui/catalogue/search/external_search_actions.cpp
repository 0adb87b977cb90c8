// What a search result offers: adding it to the library (or a copy of the book already
// catalogued under its ISBN) and opening its record page in the outside catalogue.

#include "ui/catalogue/search/external_search_controller.h"

#include "data/repositories/copy_repository.h"
#include "providers/book_refresh_notifier.h"
#include "rules/book_url_helper.h"
#include "services/api/api_service.h"
#include "ui/catalogue/details/book_details_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/json/json_variant.h"
#include "utils/locale/label_text.h"

#include <QDebug>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

using vellumora::logging::log;

ordered_json jsonOf(const QVariantMap& item)
{
    return json_variant::toJson(item);
}

QString printed(const ordered_json& item)
{
    return QString::fromStdString(item.dump());
}

// The record as the library stores it: the eight fields of the result, absent ones null.
ordered_json bookFromResult(const ordered_json& item)
{
    ordered_json book = ordered_json::object();
    // A const JSON object may not be indexed by a key it lacks, so contains is asked first; the
    // explicit null gives each record the same keys.
    for (const char* key : {"title", "author", "publication_year", "publisher", "isbn", "summary"})
        book[key] = item.contains(key) ? item[key] : ordered_json();
    // Set here whatever the result says: a newly added book starts as unread.
    book["reading_status"] = "to_read";
    book["cover_url"] = item.contains("cover_url") ? item["cover_url"] : ordered_json();
    return book;
}

// Takes the most specific explanation there is: the reply's status message, then a textual "error"
// in its body, then the bare status code, with 0 when there is none.
QString failureOf(const ApiResponse& reply)
{
    if (reply.statusMessage)
        return *reply.statusMessage;
    if (reply.data.is_object() && reply.data.contains("error") && reply.data["error"].is_string())
        return QString::fromStdString(reply.data["error"].get<std::string>());
    return QStringLiteral("Exception: status %1").arg(reply.statusCode.value_or(0));
}

} // namespace

// A work index out of range needs no test of its own: value() then yields an empty variant, hence
// an empty edition list, and the edition test below rejects it.
void ExternalSearchController::addEdition(int work, int edition)
{
    const QVariantList editions =
        works_.value(work).toMap().value(QStringLiteral("editions")).toList();
    if (edition < 0 || edition >= editions.size())
        return;
    runDetached(addBook(editions[edition].toMap()));
}

// The index counts in the flat result list, which has the same order as the result cards.
void ExternalSearchController::addResult(int index)
{
    if (index < 0 || index >= results_.size())
        return;
    runDetached(addBook(results_[index].toMap()));
}

void ExternalSearchController::openResult(int index)
{
    if (index < 0 || index >= results_.size())
        return;
    runDetached(openUrl(results_[index].toMap()));
}

// Asks about a duplicate first when there is an ISBN, and creates the book only if none is found.
// The result is taken by value so that it lives in the coroutine across its suspensions, even if a
// new search replaces the lists meanwhile.
QCoro::Task<void> ExternalSearchController::addBook(QVariantMap result)
{
    // Turns null when the controller is destroyed. It has to be tested after a co_await before any
    // member is touched, since the screen may close while a request runs.
    QPointer self(this);
    // The application's services outlive the screen: a book created after the screen went still
    // reaches the lists and the hub.
    const ExternalSearchServices s = s_;
    const ordered_json item = jsonOf(result);
    log(QStringLiteral("🔍 _addBook called with doc: ") + printed(item));
    // An ISBN that is missing or not a text becomes the null string, which skips the duplicate
    // lookup below; the book is still created.
    const QString isbn = item.contains("isbn") && item["isbn"].is_string()
                             ? QString::fromStdString(item["isbn"].get<std::string>())
                             : QString();
    if (!isbn.isEmpty())
        log(QStringLiteral("✅ ISBN found in doc: \"") + isbn + QLatin1Char('"'));
    else
        log(QStringLiteral("⚠️ WARNING: Adding book with NULL or EMPTY ISBN!"));

    QString failure;
    try {
        if (!isbn.isEmpty()) {
            const std::optional<Book> existing = co_await s.api.findBookByIsbn(isbn);
            if (existing) {
                if (!self)
                    co_return;
                QVariantMap args{
                    {QStringLiteral("title"), existing->title()},
                    {QStringLiteral("author"), existing->author().value_or(QString())}};
                const std::optional<QVariant> choice =
                    co_await prompts_->ask(QStringLiteral("duplicate"), args);
                // Both answers below need the id of the existing book, so a record without one
                // ends here, just as a question left without a choice does.
                if (!self || !choice || !existing->id())
                    co_return;
                const QString chosen = choice->toString();
                if (chosen == QLatin1String("view")) {
                    if (s.push)
                        runDetached(s.push(QStringLiteral("/books/%1").arg(*existing->id())));
                } else if (chosen == QLatin1String("copy")) {
                    // Awaited inside the try block, so a failed copy is reported by the handler
                    // below.
                    co_await addCopy(*existing->id());
                }
                // Once a duplicate is found no path goes on to the creation, whatever was chosen.
                co_return;
            }
        }
        const ordered_json book = bookFromResult(item);
        log(QStringLiteral("📚 Creating book with ISBN: ") + isbn + QStringLiteral(" | Title: ") +
            (item.contains("title") && item["title"].is_string()
                 ? QString::fromStdString(item["title"].get<std::string>())
                 : QStringLiteral("null")));
        // Must come before createBook, so that celebrate below receives the state from before the
        // new book.
        const std::optional<QVariant> snapshot = s.celebrations.snapshot();
        const ApiResponse reply = co_await s.api.createBook(book);
        // A refused request is thrown so that it shares the message path of a request that failed
        // with an exception.
        if (!reply.isSuccess())
            throw std::runtime_error(failureOf(reply).toStdString());
        if (self) {
            added_ = true;
            emit stateChanged();
        }
        // From here to the next test only the local copy of the services is used, because the
        // controller may already be gone.
        s.bookRefresh.refresh();
        if (s.markHasBooks)
            s.markHasBooks();
        if (s.markHubCatalogDirty)
            s.markHubCatalogDirty();
        // The rest is feedback on the screen and calls text(), a member, so it needs a living
        // controller.
        if (!self)
            co_return;
        s.celebrations.plusOne(QStringLiteral("+1"));
        s.celebrations.celebrate(snapshot);
        const QString title = result.value(QStringLiteral("title")).toString();
        s.snackBars.success(QLatin1Char('"') + title + QStringLiteral("\" ") +
                            text("added_to_library"));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Null, not empty, means success: an exception without text leaves an empty but non-null
    // string and is still reported.
    if (!failure.isNull() && self)
        s.snackBars.error(LabelText::join(text(LabelText::kKey), text("failed_add_book"), failure));
}

// Catches nothing itself: an exception from createCopy passes to the awaiting addBook.
QCoro::Task<void> ExternalSearchController::addCopy(std::int64_t bookId)
{
    QPointer self(this);
    const ExternalSearchServices s = s_;
    ordered_json copy = {{"book_id", bookId}, {"status", "available"}};
    co_await s.copies.createCopy(std::move(copy));
    if (self) {
        added_ = true;
        emit stateChanged();
    }
    // Tested again because slots connected to the signal may run during the emit and destroy the
    // controller.
    if (self)
        s.snackBars.success(text("copy_added"));
}

// Opens the record's page inside the application. A result without an address ends silently, and
// the connection is checked before the page is pushed.
QCoro::Task<void> ExternalSearchController::openUrl(QVariantMap result)
{
    QPointer self(this);
    const std::optional<QString> url = BookUrlHelper::getUrl(jsonOf(result));
    if (!url)
        co_return;
    // Without a connection check among the services the device counts as online.
    bool online = true;
    if (s_.isOnline) {
        auto checking = s_.isOnline();
        online = co_await std::move(checking);
    }
    if (!self)
        co_return;
    if (!online) {
        s_.snackBars.info(text("no_internet_connection"));
        co_return;
    }
    const QString title = result.value(QStringLiteral("title")).toString();
    // An untitled result still gets a heading for its page, the fixed text "Book Details".
    if (s_.pushPage)
        runDetached(s_.pushPage(
            QStringLiteral("WebViewScreen"),
            {{QStringLiteral("url"), *url},
             {QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Book Details") : title}}));
}

} // namespace vellumora
