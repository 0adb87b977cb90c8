/*
 * Drives the sheet of one catalogue book: shows the entry at once and overlays the looked-up
 * metadata when it arrives. The constructor either takes the metadata from the shared cache or
 * starts the look-up, whose result goes back into that cache. Adding and borrowing run as detached
 * coroutines, each guarded by its own flag, and both ask for the sheet to be closed on success.
 * The sheet can be destroyed while one is suspended, so they watch themselves through a QPointer
 * and check it before touching members again.
 */
#include "ui/network/catalog/hub_book_sheet_controller.h"

#include "protocol/records/book_records.h"
#include "providers/hub_directory_provider.h"
#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace vellumora {

namespace {

// Gives text for strings and integers alike, so a year stored as 1998 or as "1998" reads the same.
// A missing key, null, another JSON type or metadata that is not an object gives none.
std::optional<QString> metadataText(const std::optional<nlohmann::ordered_json>& metadata,
                                    const char* key)
{
    if (!metadata || !metadata->is_object())
        return std::nullopt;
    const auto it = metadata->find(key);
    if (it == metadata->end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<std::int64_t>());
    return std::nullopt;
}

// An empty string stays a present value here; only a missing one becomes none.
std::optional<std::string> stdTextOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

} // namespace

HubBookSheetController::HubBookSheetController(Deps deps, protocol::CoreCatalogEntry entry,
                                               QObject* parent)
    : QObject(parent), deps_(std::move(deps)), entry_(std::move(entry))
{
    const QString key = isbn();
    const auto cached = deps_.cache->constFind(key);
    if (cached != deps_.cache->constEnd()) {
        // On a hit the state is final before the constructor returns, so no signal is emitted. A
        // cached miss ends here too and is not looked up again.
        metadata_ = *cached;
        loadingMetadata_ = false;
    } else {
        runDetached(loadMetadata());
    }
}

QString HubBookSheetController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    return deps_.translate ? deps_.translate(k) : k;
}

std::optional<QString> HubBookSheetController::field(const char* key) const
{
    return metadataText(metadata_, key);
}

QCoro::Task<void> HubBookSheetController::loadMetadata()
{
    // What is needed after the wait is copied into the coroutine, because the members go with the
    // sheet. The cache is held by its shared pointer.
    QPointer self(this);
    const std::shared_ptr<HubMetadataCache> cache = deps_.cache;
    const QString key = isbn();
    FfiService& ffi = deps_.ffi;
    const std::optional<QString> language = deps_.languageCode;
    std::optional<nlohmann::ordered_json> found;
    try {
        found = co_await ffi.lookupBookMetadata(key, language);
    } catch (...) {
        // A failed look-up is stored as a miss, so reopening the book on this screen does not
        // repeat it.
        found.reset();
    }
    // Kept for the screen also when the sheet was closed meanwhile, misses too.
    cache->insert(key, found);
    if (!self)
        co_return;
    metadata_ = std::move(found);
    // Cleared before the signals, so that whoever they wake already reads the finished state.
    loadingMetadata_ = false;
    emit changed();
    emit metadataLoaded();
}

QCoro::Task<void> HubBookSheetController::metadataSettled()
{
    // The flag falls before metadataLoaded is emitted, so waiting only while it is set does not
    // wait for a signal that has passed.
    if (loadingMetadata_)
        co_await qCoro(this, &HubBookSheetController::metadataLoaded);
}

QString HubBookSheetController::title() const
{
    if (const auto found = field("title"))
        return *found;
    return QString::fromStdString(entry_.title);
}

QString HubBookSheetController::author() const
{
    if (const auto found = field("author"))
        return *found;
    return QString::fromStdString(entry_.author.value_or(std::string()));
}

QString HubBookSheetController::publisherLine() const
{
    QStringList parts;
    // Missing and empty parts are skipped, so no stray separator appears: "North Press" and 1998
    // give "North Press - 1998", the year alone gives "1998".
    for (const char* key : {"publisher", "publication_year"})
        if (const auto value = field(key); value && !value->isEmpty())
            parts.append(*value);
    return parts.join(QStringLiteral(" - "));
}

QString HubBookSheetController::summary() const
{
    return field("summary").value_or(QString());
}

QString HubBookSheetController::coverUrl() const
{
    return field("cover_url").value_or(QString());
}

QString HubBookSheetController::coverLabel() const
{
    const QString t = title();
    if (t.isEmpty())
        return isbn();
    const QString a = author();
    return a.isEmpty() ? t : t + QStringLiteral(", ") + a;
}

bool HubBookSheetController::alreadyOwned() const
{
    return deps_.owned && deps_.owned(isbn());
}

bool HubBookSheetController::showBorrow() const
{
    // An absent canBorrowBooks callback hides borrowing, whereas an absent owned callback makes
    // the book count as not owned.
    return !alreadyOwned() && deps_.allowBorrowing && deps_.canBorrowBooks &&
           deps_.canBorrowBooks();
}

void HubBookSheetController::add()
{
    if (!adding_ && !alreadyOwned())
        runDetached(runAdd());
}

QCoro::Task<void> HubBookSheetController::runAdd()
{
    // Checked again because runAdd is public and can be awaited without going through add().
    if (adding_)
        co_return;
    QPointer self(this);
    adding_ = true;
    emit changed();
    const QString key = isbn();
    protocol::CoreBook book{};
    const std::optional<QString> foundTitle = field("title");
    const std::optional<QString> foundAuthor = field("author");
    // The first non-empty title wins: the looked-up one, then the entry's, then the ISBN.
    QString title =
        foundTitle && !foundTitle->isEmpty() ? *foundTitle : QString::fromStdString(entry_.title);
    if (title.isEmpty())
        title = key;
    book.title = title.toStdString();
    if (foundAuthor && !foundAuthor->isEmpty())
        book.author = foundAuthor->toStdString();
    else
        book.author = entry_.author;
    book.isbn = entry_.isbn;
    book.summary = stdTextOrNone(field("summary"));
    book.publisher = stdTextOrNone(field("publisher"));
    bool isYear = false;
    // Only a plain whole number sets the year: " 1998 " gives 1998, while "c1998" or a missing
    // value leaves it unset.
    const int year = field("publication_year").value_or(QString()).trimmed().toInt(&isYear);
    if (isYear)
        book.publicationYear = year;
    // The entry's own cover address is the other library's; only a looked-up one is kept.
    book.coverUrl = stdTextOrNone(field("cover_url"));
    book.owned = true;
    book.isPrivate = false;
    // Taken out of deps_ before the wait, since the steps after a successful creation also run
    // when the sheet is gone.
    FfiService& ffi = deps_.ffi;
    HubDirectoryProvider& directory = deps_.directory;
    SnackBarHost& snackBars = deps_.snackBars;
    const std::function<void(const QString&)> added = deps_.added;
    try {
        co_await ffi.createBook(std::move(book));
    } catch (...) {
        const QString reason = ffi_policy::errorText(std::current_exception());
        if (!self)
            co_return;
        // Only a failure clears the flag, which allows another try; after success it stays set
        // while the sheet closes.
        adding_ = false;
        emit changed();
        snackBars.error(reason);
        co_return;
    }
    // The library tab and the published catalogue hear of it now, not at their next change.
    directory.markCatalogDirty();
    // Comes before the check of self, so the callback runs even if the sheet was closed during the
    // creation.
    if (added)
        added(key);
    if (!self)
        co_return;
    snackBars.success(text("catalog_added_success"));
    emit closeRequested();
}

void HubBookSheetController::requestBorrow()
{
    // Asks showBorrow() again at the press, as ownership or the borrowing permission may have
    // changed since the button was drawn.
    if (!requesting_ && showBorrow())
        runDetached(runBorrow());
}

QCoro::Task<void> HubBookSheetController::runBorrow()
{
    if (requesting_)
        co_return;
    QPointer self(this);
    requesting_ = true;
    emit changed();
    // Title, lender and ISBN are copied into locals, so the request does not lean on the sheet's
    // members while it is suspended.
    const std::optional<QString> foundTitle = field("title");
    const QString title = foundTitle ? *foundTitle : QString::fromStdString(entry_.title);
    const QString lender = deps_.lenderNodeId;
    const QString key = isbn();
    QPointer<HubDirectoryProvider> directory(&deps_.directory);
    try {
        co_await directory->createBorrowRequest(lender, key, title);
    } catch (...) {
        const QString reason = ffi_policy::errorText(std::current_exception());
        if (!self)
            co_return;
        requesting_ = false;
        emit changed();
        deps_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_sending_request"), reason));
        co_return;
    }
    // Unlike adding, nothing is left to do for a closed sheet, so even the success message is
    // dropped.
    if (!self)
        co_return;
    deps_.snackBars.success(text("borrow_request_sent"));
    emit closeRequested();
}

} // namespace vellumora
