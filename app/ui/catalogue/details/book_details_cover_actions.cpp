/*
 * Changes the cover of the book a host screen shows, from a file, a photo or an online search, or
 * takes the cover away. Each flow copies the shown book, does its slow work, and ends in
 * coverStored(), which brings host, hub catalogue and user up to date in one fixed order. The
 * flows are coroutines that may outlive this object, so they hold a QPointer to it and test that
 * after a wait before touching members. Failures are caught in the outer flows and shown in the
 * snack bar.
 */
#include "ui/catalogue/details/book_details_cover_actions.h"

#include "data/repositories/book_repository.h"
#include "providers/hub_catalog_sync.h"
#include "services/covers/cover_camera_helper.h"
#include "services/preference_store.h"
#include "ui/catalogue/covers/cover_picker_model.h"
#include "ui/catalogue/details/book_details_values.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/covers/cover_url_resolver.h"
#include "utils/error_text.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

using vellumora::error_text::errorText;

bool isNetworkAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http"));
}

} // namespace

BookCoverActions::BookCoverActions(Deps deps, BookCoverHost& host, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), host_(host)
{
}

QString BookCoverActions::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

// Counts as on only for a real JSON true: a missing preference, text that is not a JSON object, a
// missing key, or a value such as "true" or 1 all give false.
bool BookCoverActions::googleBooksEnabled(const PreferenceStore& prefs)
{
    const auto text = prefs.getString(QStringLiteral("ffi_fallback_preferences"));
    if (!text)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonValue flag = doc.object().value(QStringLiteral("google_books"));
    return flag.isBool() && flag.toBool();
}

QString BookCoverActions::sheetTitle() const
{
    const auto book = host_.shownBook();
    return text(book && book->hasPersistedCover() ? "cover_change" : "cover_add");
}

// Built from the book as it stands at the call, so it is empty while no book is loaded. The action
// strings must match the ones run() compares against.
QVariantList BookCoverActions::sheetEntries() const
{
    const auto book = host_.shownBook();
    if (!book)
        return {};
    auto entry = [](const char* action, QString label, const char* icon, bool enabled,
                    bool danger) {
        return QVariantMap{{"action", QString::fromLatin1(action)},
                           {"label", label},
                           {"icon", QString::fromLatin1(icon)},
                           {"enabled", enabled},
                           {"danger", danger}};
    };
    QVariantList entries;
    if (book->isbn() && !book->isbn()->isEmpty())
        entries.append(entry("search", text("cover_search_online"), "search", true, false));
    else
        entries.append(entry("", text("cover_no_isbn"), "search", false, false));
    if (deps_.camera.isCameraAvailable())
        entries.append(entry("photo", text("cover_take_photo"), "camera_alt", true, false));
    entries.append(entry("file", text("cover_choose_file"), "photo_library", true, false));
    if (book->hasPersistedCover())
        entries.append(entry("remove", text("cover_remove"), "delete", true, true));
    return entries;
}

QCoro::Task<void> BookCoverActions::run(QString action)
{
    if (action == QLatin1String("search"))
        co_await searchCoverOnline();
    else if (action == QLatin1String("photo"))
        co_await takeCoverPhoto();
    else if (action == QLatin1String("file"))
        co_await pickCoverFromFile();
    else if (action == QLatin1String("remove"))
        co_await removeCover();
}

// Resolves the address the same way from the stored cover and the ISBN, because the image on
// screen can differ from the stored value. Does nothing when no address results or no evict
// callback was given.
void BookCoverActions::evictShown(const Book& book) const
{
    const auto shown = CoverUrlResolver::resolveForLocal(book.storedCoverUrl(), book.isbn());
    if (shown && !shown->isEmpty() && deps_.evict)
        deps_.evict(*shown);
}

// Does nothing for a book without an id, as there is no row to update. It takes its strings by
// value so that they live in the coroutine frame across the wait, and it lets exceptions through
// to the flow that called it.
QCoro::Task<void> BookCoverActions::applyCover(QString address, QString textKey)
{
    QPointer self(this);
    const auto book = host_.shownBook();
    if (!book || !book->id())
        co_return;
    evictShown(*book);
    const auto change = BookDetailsValues::coverChange(address);
    co_await deps_.books.updateBook(*book->id(), change);
    if (!self)
        co_return;
    coverStored(address, textKey);
}

// Call only after the repository update succeeded. The catalogue is marked dirty before the sync
// that depends on that mark, and the host gets the new cover at once, ahead of the reload that
// runs without being waited for.
void BookCoverActions::coverStored(std::optional<QString> address, const QString& textKey)
{
    host_.markChanged();
    deps_.hub.markCatalogDirty();
    deps_.hub.syncCatalogIfDirty();
    host_.coverApplied(std::move(address));
    host_.reloadDetails();
    deps_.snackBars.info(deps_.translate(textKey));
}

QCoro::Task<void> BookCoverActions::pickCoverFromFile()
{
    co_await captureCover(false);
}

QCoro::Task<void> BookCoverActions::takeCoverPhoto()
{
    co_await captureCover(true);
}

// Shared by the file and photo entries; the flag picks the camera helper call, the success text
// and the error text. No path back means nothing to store, so it ends without a message.
QCoro::Task<void> BookCoverActions::captureCover(bool photo)
{
    QPointer self(this);
    const auto book = host_.shownBook();
    if (!book || !book->id())
        co_return;
    try {
        std::optional<QString> path;
        if (photo)
            path = co_await deps_.camera.takePhotoAndSave(*book->id());
        else
            path = co_await deps_.camera.pickFromGalleryAndSave(*book->id());
        if (!path || !self)
            co_return;
        const QString textKey =
            photo ? QStringLiteral("cover_photo_saved") : QStringLiteral("cover_updated");
        co_await applyCover(*path, textKey);
    } catch (const std::exception& e) {
        // Logging needs no members and so happens even when the screen is gone; the snack bar
        // needs a living object.
        if (photo)
            qDebug().noquote() << "[COVER-PHOTO-ERROR] details._takeCoverPhoto: " + errorText(e);
        if (self)
            deps_.snackBars.error(photo ? text("cover_photo_error") : "Error: " + errorText(e));
    }
}

QCoro::Task<void> BookCoverActions::removeCover()
{
    QPointer self(this);
    const auto book = host_.shownBook();
    if (!book || !book->id())
        co_return;
    try {
        // hasPersistedCover() guards the dereference of the stored address. A network cover has no
        // file here and is only evicted, while a local file is deleted only if it lies in the
        // covers folder.
        if (book->hasPersistedCover()) {
            const QString stored = *book->storedCoverUrl();
            if (isNetworkAddress(stored)) {
                if (deps_.evict)
                    deps_.evict(stored);
            } else if (deps_.camera.isInsideCoversFolder(stored)) {
                QFile::remove(stored);
            } else {
                // Only our own cover files are ever deleted; the address alone is dropped.
                qDebug().noquote() << "Cover removal: kept a file outside the covers folder";
            }
        }
        if (!self)
            co_return;
        evictShown(*book);
        // An empty cover clears the stored address; this runs whichever branch above was taken.
        const auto change = BookDetailsValues::coverChange(std::nullopt);
        co_await deps_.books.updateBook(*book->id(), change);
        if (!self)
            co_return;
        coverStored(std::nullopt, QStringLiteral("cover_removed"));
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error("Error: " + errorText(e));
    }
}

// Searches by ISBN first and falls back to title and author, then applies a sure match directly or
// lets the user pick. A dismissed picker or an empty choice leaves the cover as it is.
QCoro::Task<void> BookCoverActions::searchCoverOnline()
{
    QPointer self(this);
    const auto book = host_.shownBook();
    if (!book || !book->id())
        co_return;
    const QString searching = text("cover_searching");
    const QString searchingByTitle = text("cover_searching_by_title");
    const QString notFound = text("cover_not_found");
    try {
        deps_.snackBars.loading(searching);
        QList<CoverCandidate> candidates;
        if (book->isbn() && !book->isbn()->isEmpty())
            candidates = co_await deps_.search.byIsbn(*book->isbn());
        if (!self)
            co_return;
        const qsizetype fromIsbn = candidates.size();
        // Two or more ISBN results make the title search unnecessary. With one ISBN result and
        // three by title, one of them sharing its address, the list ends with three candidates,
        // the ISBN one first.
        if (fromIsbn < 2) {
            deps_.snackBars.loading(searchingByTitle);
            const bool google = googleBooksEnabled(deps_.prefs);
            const QList<CoverCandidate> byTitle =
                co_await deps_.search.byTitle(book->title(), book->author(), google);
            if (!self)
                co_return;
            QSet<QString> isbnAddresses;
            for (qsizetype i = 0; i < fromIsbn; ++i)
                isbnAddresses.insert(candidates[i].coverUrl());
            for (const CoverCandidate& candidate : byTitle) {
                if (!isbnAddresses.contains(candidate.coverUrl()))
                    candidates.append(candidate);
            }
        }
        deps_.snackBars.hide();
        if (candidates.isEmpty()) {
            deps_.snackBars.info(notFound);
            co_return;
        }
        // Only a lone ISBN result is applied unasked. A single result found by title has fromIsbn
        // at 0 and still goes through the picker.
        if (candidates.size() == 1 && fromIsbn == 1) {
            co_await applyCover(candidates.first().coverUrl(), QStringLiteral("cover_found"));
            co_return;
        }
        const QVariantMap args =
            BookDetailsValues::single("candidates", CoverPickerModel::toVariant(candidates));
        const auto chosen = co_await deps_.prompts.ask(QStringLiteral("coverPicker"), args);
        if (!self || !chosen)
            co_return;
        const QString address = chosen->toString();
        if (!address.isEmpty())
            co_await applyCover(address, QStringLiteral("cover_updated"));
    } catch (const std::exception& e) {
        if (self) {
            // The loading message is taken down first, since the failure may have come while a
            // search was still announced.
            deps_.snackBars.hide();
            deps_.snackBars.error("Error: " + errorText(e));
        }
    }
}

} // namespace vellumora
