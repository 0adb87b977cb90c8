/*
 * Runs the form that edits an existing book. The constructor copies the book into the fields, and
 * start() then loads the completion names, the book's collections and its first copy. Saving
 * writes the book, then its copies, then its collections, reads the book back and closes the form;
 * deleting asks first. A new cover is written at once, and a complete ISBN starts a look-up that
 * fills empty fields only. The waiting work runs as detached coroutines that test a QPointer
 * before touching the form again, since it may be gone by then.
 */
#include "ui/catalogue/forms/edit_book_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/copy_repository.h"
#include "providers/theme_provider.h"
#include "rules/book_status.h"
#include "rules/owned_copies.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/catalogue/details/book_details_controller.h"
#include "ui/catalogue/forms/edit_book_values.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_url_resolver.h"
#include "utils/locale/label_text.h"
#include "utils/text/isbn_validator.h"

#include <QDebug>

namespace vellumora {

namespace {

QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// A missing number becomes empty text rather than "0", so the field shows as blank.
QString numberText(const std::optional<std::int64_t>& number)
{
    return number ? QString::number(*number) : QString();
}

} // namespace

// The base class takes its references out of services before s_ is moved from it, because bases
// are initialised before members.
EditBookController::EditBookController(Book book, EditBookServices services, QObject* parent)
    : BookFormState(services.settings, services.tags, services.collections, services.snackBars,
                    parent),
      book_(std::move(book)), s_(std::move(services))
{
    readingStatus_ = QStringLiteral("to_read");
    fillFrom(book_);
    digitalFormats_ = book_.digitalFormats().value_or(QStringList());
    startedDate_ = EditBookValues::dateText(book_.startedReadingAt());
    finishedDate_ = EditBookValues::dateText(book_.finishedReadingAt());

    // The status the book opens with, limited to the options of the active status table.
    const bool inventory = s_.settings.inventoryStatusesEnabled();
    const QString fallback = QString::fromLatin1(inventory ? "available" : "to_read");
    QString status = book_.readingStatus().value_or(fallback);
    // Renamed before the table check, so a stored "wanted" is looked up as "wanting".
    if (status == QLatin1String("wanted"))
        status = QStringLiteral("wanting");
    bool allowed = false;
    for (const BookStatus& option : getStatusOptions(s_.settings.locale(), inventory))
        allowed = allowed || option.value == status;
    // A stored status the active table lacks opens as "available" with inventory statuses on and
    // as "to_read" otherwise. The initial value is taken after this correction; saveBook()
    // compares against it to detect a book just finished.
    readingStatus_ = allowed ? status : fallback;
    initialReadingStatus_ = readingStatus_;
    // The opening value is kept because saveBook() asks about removing copies only when ownership
    // goes from true to false.
    owned_ = ownedAtOpen_ = book_.owned();
    private_ = book_.isPrivate();

    // A shelf edit counts as a change at once, so back() reports it even when nothing was saved.
    connect(shelves_, &HierarchicalTagSelectorController::selectionEdited, this,
            [this](const QStringList&) { hasChanges_ = true; });
    highlightTimer_.setSingleShot(true);
    highlightTimer_.setInterval(kHighlightMs);
    connect(&highlightTimer_, &QTimer::timeout, this, [this] {
        autoFilledFields_.clear();
        emit fieldsChanged();
    });
}

EditBookController::~EditBookController()
{
    // With this set, closeWith() and isbnEdited() return at once if something still calls them
    // during destruction.
    closed_ = true;
}

// Used both on opening and after a save with the book read back. Dates, formats, status and flags
// are not touched here, so callers set those themselves. The members are assigned directly, which
// keeps the title and ISBN hooks from running; callers emit fieldsChanged where it is needed.
void EditBookController::fillFrom(const Book& book)
{
    title_ = book.title();
    isbn_ = orEmpty(book.isbn());
    publisher_ = orEmpty(book.publisher());
    year_ = numberText(book.publicationYear());
    summary_ = orEmpty(book.summary());
    pageCount_ = numberText(book.pageCount());
    price_ = book.price() ? EditBookValues::priceText(*book.price()) : QString();
    coverAddress_ =
        CoverUrlResolver::resolveForLocal(book.storedCoverUrl(), book.isbn()).value_or(QString());
    shelves_->setSelection(book.subjects().value_or(QStringList()));
    const QStringList names = EditBookValues::splitAuthors(orEmpty(book.author()));
    // A book without an author does not clear chips that are already there; an empty list is set
    // only when there are none.
    if (!names.isEmpty() || authors_->authors().isEmpty())
        authors_->setAuthors(names);
}

void EditBookController::start()
{
    runDetached(load());
}

// The steps are independent: a failure to load the collections is logged and the copy is still
// loaded. A book without an id gets the completion names only, since the other two requests need
// the id.
QCoro::Task<void> EditBookController::load()
{
    QPointer self(this);
    // The repository logs a failure and answers an empty list.
    const QStringList names = co_await s_.books.getAllAuthors();
    if (!self)
        co_return;
    authors_->setAllAuthors(names);
    if (!book_.id())
        co_return;
    const std::int64_t id = *book_.id();
    try {
        const QList<Collection> joined = co_await s_.collections.getBookCollections(id);
        if (!self)
            co_return;
        // The user may have picked collections while the request ran, so the loaded ones are
        // merged in by id instead of replacing the list. With A held and A and B loaded, the
        // result is A, B.
        for (const Collection& collection : joined) {
            bool present = false;
            for (const Collection& held : selectedCollections_)
                present = present || held.id() == collection.id();
            if (!present)
                selectedCollections_.append(collection);
        }
        collectionSelector_->setSelection(selectedCollections_);
    } catch (const std::exception& e) {
        // The exception can also arrive after the form is gone, so the check is repeated in the
        // handler.
        if (!self)
            co_return;
        qDebug().noquote() << "Error loading collections: " + QString::fromUtf8(e.what());
    }
    try {
        const QList<Copy> copies = co_await s_.copies.getBookCopies(id);
        if (!self)
            co_return;
        // Only the first copy's status is edited here. If there is none, copyId_ stays empty and
        // saving an owned book creates a copy.
        if (!copies.isEmpty() && copies.first().id()) {
            copyId_ = copies.first().id();
            copyStatus_ = copies.first().status();
            qDebug().noquote()
                << QStringLiteral("📦 Loaded copy: id=%1, status=%2").arg(*copyId_).arg(copyStatus_);
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qDebug().noquote() << "⚠️ Failed to load copy status: " + QString::fromUtf8(e.what());
    }
    emit fieldsChanged();
}

void EditBookController::setCopyStatus(const QString& status)
{
    if (status == copyStatus_)
        return;
    copyStatus_ = status;
    emit fieldsChanged();
}

QVariantList EditBookController::statusOptions() const
{
    QVariantList chips;
    bool known = false;
    for (const BookStatus& option :
         getStatusOptions(s_.settings.locale(), s_.settings.inventoryStatusesEnabled())) {
        // Checked before empty values are skipped, so a cleared status that matches an empty
        // option counts as known and gets no extra chip.
        known = known || option.value == readingStatus_;
        if (option.value.isEmpty())
            continue;
        chips.append(QVariantMap{{QStringLiteral("value"), option.value},
                                 {QStringLiteral("label"), option.label},
                                 {QStringLiteral("icon"), option.icon},
                                 {QStringLiteral("color"), option.color},
                                 {QStringLiteral("selected"), option.value == readingStatus_}});
    }
    // A status outside the active table still gets a selected chip, labelled with its raw value,
    // so the current choice stays visible.
    if (!known)
        chips.append(QVariantMap{{QStringLiteral("value"), readingStatus_},
                                 {QStringLiteral("label"), readingStatus_},
                                 {QStringLiteral("icon"), QStringLiteral("help_outline")},
                                 {QStringLiteral("color"), QColor(Qt::gray)},
                                 {QStringLiteral("selected"), true}});
    return chips;
}

void EditBookController::toggleStatus(const QString& value)
{
    // Choosing the selected status again clears it: "read" followed by "read" leaves an empty
    // status.
    readingStatus_ = value == readingStatus_ ? QString() : value;
    emit fieldsChanged();
}

QVariantList EditBookController::availabilityOptions() const
{
    struct Option
    {
        const char* value;
        const char* label;
        const char* icon;
        const char* color;
        bool shown;
    };
    // "loaned" and "borrowed" normally depend on the lending and borrowing settings. A copy
    // already in that state keeps its option even with the setting off, otherwise no chip would
    // show as selected.
    const Option options[] = {
        {"available", "availability_available", "check_circle", "#43A047", true},
        {"loaned", "availability_loaned", "north_east", "#FB8C00",
         s_.settings.canLendBooks() || copyStatus_ == QLatin1String("loaned")},
        {"borrowed", "availability_borrowed", "south_west", "#8E24AA",
         s_.settings.canBorrowBooks() || copyStatus_ == QLatin1String("borrowed")},
        {"lost", "availability_lost", "search_off", "#E53935", true},
    };
    QVariantList chips;
    for (const Option& option : options) {
        if (!option.shown)
            continue;
        const QString value = QString::fromLatin1(option.value);
        chips.append(QVariantMap{{QStringLiteral("value"), value},
                                 {QStringLiteral("label"), text(option.label)},
                                 {QStringLiteral("icon"), QString::fromLatin1(option.icon)},
                                 {QStringLiteral("color"), QColor(QLatin1String(option.color))},
                                 {QStringLiteral("selected"), value == copyStatus_}});
    }
    return chips;
}

bool EditBookController::showsStartedDate() const
{
    // No status, "to_read" and "wanting" mean reading has not begun; any other status shows the
    // date.
    return !readingStatus_.isEmpty() && readingStatus_ != QLatin1String("to_read") &&
           readingStatus_ != QLatin1String("wanting");
}

bool EditBookController::showsFinishedDate() const
{
    return readingStatus_ == QLatin1String("read");
}

QString EditBookController::startedDateShown() const
{
    return EditBookValues::displayDate(startedDate_);
}

QString EditBookController::finishedDateShown() const
{
    return EditBookValues::displayDate(finishedDate_);
}

QDate EditBookController::earliestDate() const
{
    return EditBookValues::earliestDate();
}

QDate EditBookController::pickerStart(const QString& which) const
{
    // Any value of which other than "finished" selects the started date, here and in setDate().
    return EditBookValues::pickerStart(
        which == QLatin1String("finished") ? finishedDate_ : startedDate_, QDate::currentDate());
}

void EditBookController::setDate(const QString& which, const QDate& date)
{
    // An invalid date leaves the stored one as it was.
    if (!date.isValid())
        return;
    (which == QLatin1String("finished") ? finishedDate_ : startedDate_) =
        date.toString(Qt::ISODate);
    emit fieldsChanged();
}

// Builds the whole record from the fields, so a cleared text is written as an empty string rather
// than left out. replaceCoverWith(), in contrast, sends only the cover key.
nlohmann::ordered_json EditBookController::updateRecord() const
{
    using json = nlohmann::ordered_json;
    auto str = [](const QString& s) { return json(s.toStdString()); };
    // A default-constructed value is JSON null. No chosen shelves are therefore sent as null,
    // while no formats are sent as an empty array; an empty cover address becomes null as well.
    json subjects;
    if (!shelves_->selection().isEmpty()) {
        subjects = json::array();
        for (const QString& path : shelves_->selection())
            subjects.push_back(path.toStdString());
    }
    json formats = json::array();
    for (const QString& format : digitalFormats_)
        formats.push_back(format.toStdString());
    return json{{"title", str(title_)},
                {"publisher", str(publisher_)},
                {"publication_year", EditBookValues::wholeNumber(year_)},
                {"isbn", str(IsbnValidator::clean(isbn_))},
                {"summary", str(summary_)},
                {"page_count", EditBookValues::wholeNumber(pageCount_)},
                {"reading_status", str(readingStatus_)},
                {"cover_url", coverAddress_.isEmpty() ? json() : str(coverAddress_)},
                {"author", str(authors_->authors().join(QStringLiteral(", ")))},
                {"started_reading_at", EditBookValues::storedDate(startedDate_)},
                {"finished_reading_at", EditBookValues::storedDate(finishedDate_)},
                {"subjects", subjects},
                {"owned", owned_},
                {"private", private_},
                {"price", EditBookValues::parsePrice(price_)},
                {"digital_formats", formats}};
}

void EditBookController::save()
{
    runDetached(saveBook());
}

// Validation and the question about copies come before the first write, so stopping at either
// leaves the stored book unchanged. Once writing starts, an error in a main step ends the save
// with a message, but steps already done are not undone.
QCoro::Task<void> EditBookController::saveBook()
{
    // saving_ also covers a running deletion, so a second save or a save during the deletion does
    // nothing.
    if (saving_)
        co_return;
    // A name typed but never added is the last author.
    const QString pending = authors_->input().trimmed();
    if (!pending.isEmpty()) {
        authors_->add(pending);
        authors_->setInput(QString());
    }
    // Tested before saving_ is set, so this early return has no busy state to reset. The error
    // goes away when setTitle() receives text.
    if (title_.isEmpty()) {
        titleError_ = text("enter_title_error");
        emit fieldsChanged();
        co_return;
    }
    QPointer self(this);
    saving_ = true;
    emit busyChanged();
    QString failure;
    try {
        // Thrown inside the try so that a missing id takes the same failure path as a failed
        // write.
        if (!book_.id())
            throw AppException(QStringLiteral("Book ID is missing"));
        const std::int64_t id = *book_.id();
        // Built before the first wait: changes to these fields while the question is open are not
        // part of the record.
        const nlohmann::ordered_json record = updateRecord();

        // Copies go only with the user's word, asked before anything is written.
        QList<Copy> removed;
        if (ownedAtOpen_ && !owned_) {
            // The copies are read again here because load() keeps only the first one, and the
            // question needs the full count.
            const QList<Copy> copies = co_await s_.copies.getBookCopies(id);
            if (!self)
                co_return;
            removed = OwnedCopies::copiesToRemove(ownedAtOpen_, owned_, copies);
            if (!removed.isEmpty()) {
                QVariantMap question;
                question.insert(QStringLiteral("count"), qsizetype(removed.size()));
                const std::optional<QVariant> answer =
                    co_await prompts_->ask(QStringLiteral("removeCopies"), question);
                if (!self)
                    co_return;
                // A dismissed question counts as a no. The busy state is released and the form
                // stays open with its fields intact.
                if (!answer || !answer->toBool()) {
                    saving_ = false;
                    emit busyChanged();
                    co_return;
                }
            }
        }

        // Must be taken before the update, because celebrate() is handed the state from before the
        // write.
        const std::optional<QVariant> snapshot = s_.celebrations.snapshot();
        co_await s_.books.updateBook(id, record);
        if (!self)
            co_return;
        if (s_.markHubCatalogDirty)
            s_.markHubCatalogDirty();
        s_.celebrations.celebrate(snapshot);

        if (owned_) {
            // An owned book needs a copy to carry its availability: without a known one a copy is
            // created with the chosen status, otherwise that status is written to the existing
            // copy.
            if (!copyId_) {
                nlohmann::ordered_json copy;
                copy["book_id"] = id;
                copy["status"] = copyStatus_.toStdString();
                const Copy created = co_await s_.copies.createCopy(std::move(copy));
                if (!self)
                    co_return;
                // A repeated save updates this copy instead of making another.
                copyId_ = created.id();
            } else {
                nlohmann::ordered_json change;
                change["status"] = copyStatus_.toStdString();
                co_await s_.copies.updateCopy(*copyId_, std::move(change));
                if (!self)
                    co_return;
            }
        } else {
            // A failure here has its own handler because the book is already stored as not owned.
            // It ends the loop and is logged, and the save goes on.
            try {
                for (const Copy& copy : removed) {
                    co_await s_.copies.deleteCopy(*copy.id());
                    if (!self)
                        co_return;
                }
            } catch (const std::exception& e) {
                qDebug().noquote()
                    << "Error cleaning up copies for un-owned book: " + QString::fromUtf8(e.what());
            }
        }

        // The ids of the complete selection are sent, not just the changes.
        QStringList collectionIds;
        for (const Collection& collection : selectedCollections_)
            collectionIds.append(collection.id());
        co_await s_.collections.updateBookCollections(id, collectionIds);
        if (!self)
            co_return;

        // The writes are done by now, so a failed re-read is only logged and the fields keep what
        // the user entered.
        try {
            const Book reread = co_await s_.books.getBook(id);
            if (!self)
                co_return;
            book_ = reread;
            fillFrom(reread);
            readingStatus_ = reread.readingStatus().value_or(QStringLiteral("to_read"));
            owned_ = reread.owned();
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qDebug().noquote() << "Error re-fetching book after save: " +
                                      QString::fromUtf8(e.what());
        }
        saving_ = false;
        hasChanges_ = true;
        emit busyChanged();
        emit fieldsChanged();
    } catch (const std::exception& e) {
        // Only the text is kept here; the message is shown after the try block, once the form is
        // known to exist.
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // isNull() rather than isEmpty(): an exception with an empty message gives an empty but
    // non-null string and still counts as a failure.
    if (!failure.isNull()) {
        failed("error_updating_book", failure);
        co_return;
    }
    // Only a change to "read" counts. Opened as "reading" and saved as "read" it celebrates;
    // opened as "read" it does not.
    if (readingStatus_ == QLatin1String("read") && initialReadingStatus_ != QLatin1String("read"))
        s_.celebrations.bookComplete(title_);
    s_.snackBars.success(text("book_updated"));
    closeWith(true);
}

// Ends the busy state and leaves the form open, so the user can try again.
void EditBookController::failed(const char* key, const QString& failure)
{
    saving_ = false;
    emit busyChanged();
    s_.snackBars.error(LabelText::join(text(LabelText::kKey), text(key), failure));
}

void EditBookController::remove()
{
    runDetached(deleteBook());
}

QCoro::Task<void> EditBookController::deleteBook()
{
    if (saving_)
        co_return;
    QPointer self(this);
    // Dismissing the question counts as a no, the same as in saveBook().
    const std::optional<QVariant> answer = co_await prompts_->ask(QStringLiteral("deleteBook"));
    if (!self || !answer || !answer->toBool())
        co_return;
    // The flag is shared with saving, so save() and ISBN look-ups are refused while the deletion
    // runs.
    saving_ = true;
    emit busyChanged();
    QString failure;
    try {
        if (!book_.id())
            throw AppException(QStringLiteral("Book ID is missing"));
        co_await s_.books.deleteBook(*book_.id());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        failed("error_deleting_book", failure);
        co_return;
    }
    closeWith(true);
}

void EditBookController::replaceCover(bool camera)
{
    runDetached(replaceCoverWith(camera));
}

// Stores the new cover immediately, without waiting for save(). It needs a book id, since the
// picture is made for that id, and does nothing without one.
QCoro::Task<void> EditBookController::replaceCoverWith(bool camera)
{
    if (!s_.newCover || !book_.id())
        co_return;
    QPointer self(this);
    const char* where = camera ? "[COVER-PHOTO-ERROR] edit._takePhoto: "
                               : "[COVER-PHOTO-ERROR] edit._pickCoverFromFile: ";
    try {
        auto making = s_.newCover(*files_, *book_.id(), camera);
        const std::optional<QString> path = co_await std::move(making);
        // No path means no new picture, so the form stays as it was and no message appears.
        if (!path || !self)
            co_return;
        // The book's cover file keeps its path: the old picture must not be shown from memory.
        if (!coverAddress_.isEmpty() && !coverAddress_.startsWith(QLatin1String("http")) &&
            s_.evictCover)
            s_.evictCover(coverAddress_);
        // Only the cover is sent, so unsaved edits in the other fields stay unsaved.
        nlohmann::ordered_json change;
        change["cover_url"] = path->toStdString();
        co_await s_.books.updateBook(*book_.id(), std::move(change));
        if (!self)
            co_return;
        if (s_.markHubCatalogDirty)
            s_.markHubCatalogDirty();
        coverAddress_ = *path;
        // The address can be the same text as before, so the raised count is what tells the new
        // picture from the old one.
        ++coverVersion_;
        // The book is already changed in storage, so back() must report it even if the user never
        // saves.
        hasChanges_ = true;
        emit fieldsChanged();
        s_.snackBars.success(text(camera ? "cover_photo_saved" : "cover_updated"));
    } catch (const std::exception& e) {
        // The log line uses only locals, so it is written even when the form is gone; the message
        // to the user needs the form.
        qDebug().noquote() << QString::fromLatin1(where) + QString::fromUtf8(e.what());
        if (self)
            s_.snackBars.error(text("cover_photo_error"));
    }
}

// Runs on each change of the ISBN text. Twelve cleaned characters start nothing, the thirteenth
// starts a look-up. While one is running, further edits start no other.
void EditBookController::isbnEdited()
{
    if (closed_ || saving_)
        return;
    const QString cleaned = cleanedIsbn(isbn_);
    if ((cleaned.size() != 10 && cleaned.size() != 13) || fetchingDetails())
        return;
    // A wrong checksum only warns; the look-up still runs. Remembering the last warned number
    // keeps the same one from warning twice in a row.
    if (!IsbnValidator::isValid(cleaned) && lastWarnedIsbn_ != cleaned) {
        lastWarnedIsbn_ = cleaned;
        s_.snackBars.info(text("isbn_checksum_warning"));
    }
    runDetached(fetchBookDetails(cleaned));
}

// The ISBN is taken by value, because the coroutine outlives the call that started it and a
// reference could dangle.
QCoro::Task<void> EditBookController::fetchBookDetails(QString isbn)
{
    if (closed_ || !s_.lookup)
        co_return;
    QPointer self(this);
    ++fetchingDetails_;
    emit busyChanged();
    std::exception_ptr failure;
    try {
        auto finding = s_.lookup(isbn);
        const std::optional<nlohmann::ordered_json> result = co_await std::move(finding);
        if (!self)
            co_return;
        if (result)
            fillFromLookup(*result);
    } catch (const CataloguesOffline&) {
        // Having no connection is worth telling the user, so it is caught before the general
        // handler, which only leads to a log line.
        if (!self)
            co_return;
        s_.snackBars.info(text("catalogues_offline"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        qDebug().noquote() << "Error fetching ISBN: " + ffi_policy::errorText(failure);
    // Reached after a result, an empty answer, the offline case and other errors alike, so the
    // count matches the increment above and the busy state ends.
    --fetchingDetails_;
    emit busyChanged();
}

// Adds only what the user has not entered. With a title typed and an empty publisher, an answer
// holding both fills just the publisher, and only "publisher" is highlighted. The fields are
// written directly, so no setter hook runs.
void EditBookController::fillFromLookup(const nlohmann::ordered_json& result)
{
    using EditBookValues::jsonText;
    QStringList filled;
    auto fill = [&](QString& field, const char* key) {
        const QString value = jsonText(result, key);
        if (!field.isEmpty() || value.isEmpty())
            return;
        field = value;
        filled << QString::fromLatin1(key);
    };
    fill(title_, "title");
    // The answer's author text stays one chip, as the catalogue gave it; an empty one adds none.
    const QString author = jsonText(result, "author").trimmed();
    if (authors_->authors().isEmpty() && !author.isEmpty()) {
        authors_->setAuthors({author});
        filled << QStringLiteral("author");
    }
    fill(publisher_, "publisher");
    // The answer calls this "year", while the stored record uses "publication_year".
    fill(year_, "year");
    fill(summary_, "summary");
    autoFilledFields_ = filled;
    // start() on a running timer begins the interval again, so a second look-up gets its full
    // highlight time.
    highlightTimer_.start();
    emit fieldsChanged();
    s_.snackBars.success(text("book_details_found"));
}

void EditBookController::back()
{
    // Passes on whether anything was changed, such as a replaced cover or an edited shelf, so the
    // opener can tell.
    closeWith(hasChanges_);
}

void EditBookController::searchOnline()
{
    if (s_.open)
        s_.open(QStringLiteral("/search/external"));
}

// Only the first call reaches the close service. closed_ is set before that, so a call made from
// within closing returns at once. Closing may end this object's life, so it comes last and callers
// touch no member afterwards.
void EditBookController::closeWith(const QVariant& result)
{
    if (closed_)
        return;
    closed_ = true;
    highlightTimer_.stop();
    if (s_.close)
        s_.close(result);
}

} // namespace vellumora
