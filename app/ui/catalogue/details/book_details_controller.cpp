/*
 * Drives a book's detail page: it loads the book with its copies, collections and active loans,
 * turns them into variant maps and lists for the view, and carries out the user's edits. Public
 * slots start coroutines detached, and these talk to the repositories, ask the user through a
 * shared prompt object, and emit changed() so the view reads its values again. State lives in
 * members that a finished load replaces together. Because the page can close during an await,
 * coroutines keep a QPointer to the controller and test it before touching members afterwards.
 */
#include "ui/catalogue/details/book_details_controller.h"

#include "providers/library_change_feed.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/contact_repository.h"
#include "data/repositories/copy_repository.h"
#include "data/repositories/loan_repository.h"
#include "models/contacts/contact.h"
#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "rules/book_status.h"
#include "services/covers/cover_camera_helper.h"
#include "services/translation_service.h"
#include "ui/audio/audio_section_controller.h"
#include "ui/catalogue/copies_notes/book_notes_page.h"
#include "ui/catalogue/covers/view_image_file_picker.h"
#include "ui/catalogue/details/book_details_loan_section.h"
#include "ui/catalogue/details/book_details_rules.h"
#include "ui/catalogue/details/book_details_values.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_url_resolver.h"
#include "utils/debug_log.h"
#include "utils/error_text.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

#include <QDebug>

namespace vellumora {

namespace {

using vellumora::logging::log;

using vellumora::error_text::errorText;

// The date sheet's rows, in order.
constexpr std::pair<const char*, const char*> kDateOptions[] = {
    {"today", "date_select_option_today"},
    {"pick", "date_select_option_pick"},
    {"none", "date_select_option_none"}};

} // namespace

// A book handed in by the caller lets the page show something before the first load ends. Without
// one, book_ stays empty and the getters return empty values until loadDetails fills it.
BookDetailsController::BookDetailsController(Deps deps, std::int64_t id, std::optional<Book> book,
                                             QObject* parent)
    : QObject(parent), deps_(std::move(deps)), id_(id), prompts_(new ViewPrompts(this)),
      book_(std::move(book))
{
    // These are built in order of dependence: the picker needs the prompts, the camera helper
    // needs the picker, and the cover actions need the camera helper.
    filePicker_ = std::make_unique<ViewImageFilePicker>(*prompts_);
    camera_ = std::make_unique<CoverCameraHelper>(deps_.camera, *filePicker_);
    coverActions_ = new BookCoverActions(
        BookCoverActions::Deps{deps_.books, *camera_, deps_.coverSearch, deps_.prefs, deps_.hub,
                               deps_.snackBars, *prompts_,
                               [this](const QString& key) { return text(key); }, deps_.evict},
        *this, this);
    // The private switch follows the setting while the page is open.
    connect(&deps_.settings, &ThemeProvider::changed, this, &BookDetailsController::changed);
    // The feed is optional. When present, a change made outside this page triggers a complete
    // reload.
    if (deps_.changesElsewhere)
        connect(deps_.changesElsewhere, &LibraryChangeFeed::changedElsewhere, this,
                &BookDetailsController::reloadDetails);
    // A book passed in may already have a cover, so its backdrop need not wait for the load.
    refreshHeaderBlur();
    // The load runs even when a book was passed in, since copies, collections and loans come only
    // from the repositories.
    runDetached(fetchBookDetails());
}

// Defined here because the unique_ptr members need the complete picker and camera types to delete
// them.
BookDetailsController::~BookDetailsController() = default;

// Makes the controller the QObject parent of the notes page, so the page is destroyed along with
// it. Null is accepted and leaves the controller without notes.
void BookDetailsController::setNotes(BookNotesPage* notes)
{
    notes_ = notes;
    if (notes_)
        notes_->setParent(this);
}

// Takes over parenthood as setNotes does, then hands over the current book at once in case loading
// finished before the audio section was attached.
void BookDetailsController::setAudio(AudioSectionController* audio)
{
    audio_ = audio;
    if (audio_)
        audio_->setParent(this);
    showBookInAudio();
}

// Called both when the audio section arrives and after each successful load, so either may come
// first. It does nothing until a section and a book with an id are both there.
void BookDetailsController::showBookInAudio()
{
    if (audio_ && book_ && book_->id())
        audio_->setBook(*book_->id(), book_->title(), book_->author(), book_->language());
}

QString BookDetailsController::text(const QString& key) const
{
    return deps_.translate(key);
}

// --- Loading ---

QCoro::Task<void> BookDetailsController::fetchBookDetails()
{
    // Loads can overlap, for instance when the change feed fires during a reload after an edit, so
    // this counts them instead of keeping a flag. Two overlapping loads take the counter to 2, and
    // it returns to 0 only when both are done.
    QPointer self(this);
    ++loadsRunning_;
    co_await loadDetails();
    if (self)
        --loadsRunning_;
}

// Gathers everything into local variables and assigns the members at the end. If the copies,
// collections or book cannot be read, the members keep their former values and the view is only
// told to read them again.
QCoro::Task<void> BookDetailsController::loadDetails()
{
    QPointer self(this);
    // QCoro tasks start running when called, so these four reads proceed side by side although
    // they are awaited one after another below.
    auto copiesTask = deps_.copies.getBookCopies(id_);
    auto collectionsTask = deps_.collections.getBookCollections(id_);
    auto bookTask = deps_.books.getBook(id_);
    auto loansTask = deps_.loans.getLoans(QStringLiteral("active"));
    QList<Copy> copies;
    QList<Collection> collections;
    std::optional<Book> book;
    try {
        copies = co_await std::move(copiesTask);
        collections = co_await std::move(collectionsTask);
        book = co_await std::move(bookTask);
        if (!self)
            co_return;
    } catch (const std::exception& e) {
        log("Error fetching book details: " + errorText(e));
        if (self)
            emit changed();
        co_return;
    }
    // Loans have their own try block because the page is still useful without them: a failure here
    // leaves the list empty and the rest of the load goes on.
    QList<Loan> loans;
    try {
        const QList<Loan> active = co_await std::move(loansTask);
        for (const Loan& loan : active) {
            // The repository returns active loans for the whole library, so only those whose copy
            // belongs to this book are kept. With copies 4 and 9, a loan of copy 9 stays and one
            // of copy 5 is dropped. Copies without an id match nothing.
            const bool ours = std::any_of(copies.cbegin(), copies.cend(), [&](const Copy& c) {
                return c.id() && *c.id() == loan.copyId();
            });
            if (ours)
                loans.append(loan);
        }
    } catch (const std::exception& e) {
        log("Error fetching active loans: " + errorText(e));
    }
    if (!self)
        co_return;
    QHash<std::int64_t, QString> notes;
    if (!loans.isEmpty()) {
        // All contacts at once, then awaited together.
        std::vector<std::pair<std::int64_t, QCoro::Task<Contact>>> reads;
        for (const Loan& loan : loans)
            reads.emplace_back(loan.contactId(), deps_.contacts.getContact(loan.contactId()));
        // Each contact has its own try block, so one failed read costs only that contact's notes.
        // Two loans to the same contact read it twice and write the same key, leaving one entry.
        for (auto& [contactId, task] : reads) {
            try {
                const Contact contact = co_await std::move(task);
                if (contact.notes() && !contact.notes()->isEmpty())
                    notes.insert(contactId, *contact.notes());
            } catch (const std::exception&) {
                // No notes line for a contact that cannot be read.
            }
        }
    }
    // Last check before members are written, as the controller may have gone during the loan or
    // contact reads.
    if (!self)
        co_return;
    // No await lies between these assignments, so the view cannot see new copies beside old loans.
    // The backdrop and audio calls come after them because both read book_.
    book_ = std::move(book);
    copies_ = std::move(copies);
    collections_ = std::move(collections);
    loans_ = std::move(loans);
    contactNotes_ = std::move(notes);
    refreshHeaderBlur();
    showBookInAudio();
    emit changed();
}

// Lighter than a complete load: it replaces only the copies and leaves loans and contact notes as
// they were. On failure the old copies stay and no signal is sent.
QCoro::Task<void> BookDetailsController::fetchCopies()
{
    QPointer self(this);
    try {
        QList<Copy> copies = co_await deps_.copies.getBookCopies(id_);
        if (!self)
            co_return;
        copies_ = std::move(copies);
        emit changed();
    } catch (const std::exception& e) {
        log("Error fetching copies: " + errorText(e));
    }
}

void BookDetailsController::reloadDetails()
{
    runDetached(fetchBookDetails());
}

// Records that something was edited on this page. navigateBack reads the flag to decide whether to
// refresh the rest of the app, and passes it on when closing.
void BookDetailsController::markChanged()
{
    changed_ = true;
    emit changed();
}

void BookDetailsController::coverApplied(std::optional<QString> storedCover)
{
    if (book_)
        book_ = book_->copyWithCoverUrl(std::move(storedCover));
    // The version goes up even if the address is unchanged, because a new image may sit under the
    // same path. Otherwise refreshHeaderBlur would find an equal key and keep the old backdrop.
    ++coverVersion_;
    refreshHeaderBlur();
    emit changed();
}

// Drops the image behind the address resolved from the stored cover and ISBN. It does nothing
// without a book, an address or an evict callback.
void BookDetailsController::evictDisplayedCover() const
{
    if (!book_ || !deps_.evict)
        return;
    const auto shown = CoverUrlResolver::resolveForLocal(book_->storedCoverUrl(), book_->isbn());
    if (shown && !shown->isEmpty())
        deps_.evict(*shown);
}

// Starts a new backdrop only when the book's cover has really changed, so it can be called after
// every load at little cost.
void BookDetailsController::refreshHeaderBlur()
{
    // Backdrops come from network covers and from our own cover files only.
    QString address = coverUrl();
    if (!address.startsWith(QLatin1String("http")) &&
        !CoverCameraHelper::isInsideCoversFolder(address))
        address.clear();
    const QString key = address.isEmpty()
                            ? QString()
                            : QStringLiteral("%1#%2#%3").arg(id_).arg(coverVersion_).arg(address);
    if (key == headerBlurFor_)
        return;
    // The key is stored before the work starts so that the coroutine can compare against it when
    // it finishes. The old picture is cleared right away, so a former cover's backdrop never stays
    // behind a new one.
    headerBlurFor_ = key;
    headerBlurUrl_.clear();
    if (key.isEmpty() || !deps_.backdrop)
        return;
    // The values are passed as parameters rather than captured: the lambda object is gone after
    // this statement, while parameters are kept in the coroutine's own frame across the await.
    runDetached([](QPointer<BookDetailsController> self, QString address,
                   QString key) -> QCoro::Task<void> {
        const auto url = co_await self->deps_.backdrop(address, key);
        // A newer cover version may have started its own backdrop meanwhile.
        if (!self || self->headerBlurFor_ != key || !url)
            co_return;
        self->headerBlurUrl_ = *url;
        emit self->changed();
    }(this, address, key));
}

// --- What the view shows ---

QString BookDetailsController::coverUrl() const
{
    if (!book_)
        return {};
    // A large cover takes precedence over the address resolved from the stored cover and the ISBN.
    // With neither, the result is an empty string.
    if (const auto large = book_->largeCoverUrl())
        return *large;
    return CoverUrlResolver::resolveForLocal(book_->storedCoverUrl(), book_->isbn())
        .value_or(QString());
}

QVariantMap BookDetailsController::bookMap() const
{
    if (!book_)
        return {};
    const Book& b = *book_;
    // A book without an id is given as 0, so the view should rely on hasId to tell whether there
    // is one.
    return {{"id", QVariant::fromValue(b.id().value_or(0))},
            {"title", b.title()},
            {"author", b.author().value_or(QString())},
            {"summary", b.summary().value_or(QString())},
            {"isPrivate", b.isPrivate()},
            {"hasId", b.id().has_value()},
            {"hasStoredCover", b.hasPersistedCover()},
            {"uploadFailed", b.hubCoverUploadFailedAt().has_value()},
            {"uploadFailedText", text("cover_upload_pending_tooltip")}};
}

QVariantList BookDetailsController::metadata() const
{
    if (!book_)
        return {};
    const Book& b = *book_;
    auto item = [this](const char* key, const QString& label, const QString& value) {
        return QVariantMap{
            {"key", QString::fromLatin1(key)}, {"label", label.toUpper()}, {"value", value}};
    };
    QVariantList items;
    items.append(item("year", text("year_label"), BookDetailsRules::yearText(b.publicationYear())));
    items.append(
        item("publisher", text("publisher_label"), BookDetailsRules::orDash(b.publisher())));
    items.append(item("isbn", QStringLiteral("ISBN"), BookDetailsRules::orDash(b.isbn())));
    // Status and rating carry no value here; their entries only hold the label and the place in
    // the list. The view gets the contents from statusChip() and rating().
    items.append(item("status", text("status_label"), QString()));
    items.append(item("rating", text("rating_label"), QString()));
    if (b.pageCount())
        items.append(item("pages", text("page_count_label"),
                          NumberFormat::count(*b.pageCount(), deps_.settings.locale())));
    if (deps_.settings.commerceEnabled()) {
        if (const auto price = BookDetailsRules::priceText(
                copies_, b.price(), deps_.settings.currency(), deps_.settings.locale()))
            items.append(item("price", text("price"), *price));
    }
    const QString status = b.readingStatus().value_or(QString());
    // The start date is shown for "reading" and "read", the finish date for "read" only. A book
    // set back to "reading" that still has a finish date therefore shows just its start.
    const bool reading = status == QLatin1String("reading") || status == QLatin1String("read");
    if (reading && b.startedReadingAt())
        items.append(item("started", text("started_on"),
                          BookDetailsRules::dayMonthYear(*b.startedReadingAt())));
    if (status == QLatin1String("read") && b.finishedReadingAt())
        items.append(item("finished", text("finished_on"),
                          BookDetailsRules::dayMonthYear(*b.finishedReadingAt())));
    return items;
}

QVariantMap BookDetailsController::statusChip() const
{
    if (!book_)
        return {};
    const auto value = book_->readingStatus();
    // A stored status that is not among the choices for the current settings still gets a chip, in
    // grey with a fallback label and known set to false.
    const auto choice = getStatusFromValue(deps_.settings.locale(), value.value_or(QString()),
                                           deps_.settings.inventoryStatusesEnabled());
    if (choice)
        return {{"value", choice->value},
                {"label", choice->label},
                {"icon", choice->icon},
                {"color", choice->color},
                {"known", true}};
    return {{"value", value.value_or(QString())},
            {"label", BookDetailsRules::fallbackStatusLabel(
                          value, [this](const QString& key) { return text(key); })},
            {"icon", QStringLiteral("help_outline")},
            {"color", QColor(Qt::gray)},
            {"known", false}};
}

int BookDetailsController::rating() const
{
    // No book and no rating both give 0.
    return book_ ? int(book_->userRating().value_or(0)) : 0;
}

QVariantList BookDetailsController::subjects() const
{
    QVariantList list;
    if (book_ && book_->subjects()) {
        for (const QString& subject : *book_->subjects())
            list.append(subject);
    }
    return list;
}

QVariantList BookDetailsController::collectionList() const
{
    QVariantList list;
    for (const Collection& c : collections_)
        list.append(QVariantMap{{"id", c.id()}, {"name", c.name()}});
    return list;
}

// Works out which buttons the page offers from the copies, ownership and settings. An owned book
// with an available copy can be lent if lending is on; a book that is not owned offers borrowing
// unless a borrowed copy is already there.
QVariantMap BookDetailsController::actions() const
{
    if (!book_)
        return {};
    const auto facts = BookDetailsRules::copyFacts(copies_);
    const bool owned = book_->owned();
    const auto& s = deps_.settings;
    QString deleteTooltip;
    // When copies are both lent and borrowed, the tooltip names the lent one.
    if (facts.hasLent)
        deleteTooltip = text("delete_disabled_lent_tooltip");
    else if (facts.hasBorrowed)
        deleteTooltip = text("delete_disabled_borrowed_tooltip");
    // The badge and the quick copies entry appear from two copies on; a single copy shows neither.
    const int count = int(copies_.size());
    return {{"copyCount", count},
            {"showCopiesBadge", count > 1},
            {"quickCopies", count > 1},
            {"quickCopiesText",
             TranslationService::plural(s.locale(), QStringLiteral("copies_count"), count)},
            {"showRefresh", book_->isbn().has_value()},
            {"refreshing", refreshingMetadata_},
            {"deleteEnabled", !facts.deleteBlocked()},
            {"deleteTooltip", deleteTooltip},
            {"lend", facts.hasAvailable && owned && s.canLendBooks()},
            {"lendBusy", lending_},
            {"return", facts.hasLent && s.canLendBooks()},
            {"borrow", !owned && !facts.hasBorrowed && s.canBorrowBooks()},
            {"giveBack", facts.hasBorrowed},
            {"sell", s.commerceEnabled() && facts.hasAvailable && owned},
            {"sellBusy", selling_}};
}

// Rows are built afresh on each call with the current time, so anything in them that depends on
// the date follows the clock rather than the last load.
QVariantList BookDetailsController::loanRows() const
{
    BookLoanSection::Input input{loans_, copies_, contactNotes_, deps_.settings.canLendBooks(),
                                 deps_.settings.canBorrowBooks()};
    const QLocale locale(deps_.settings.locale().languageCode);
    QVariantList rows;
    for (const auto& row : BookLoanSection::rows(input, deps_.now()))
        rows.append(BookLoanSection::toVariant(
            row, [this](const QString& k) { return text(k); }, locale));
    return rows;
}

bool BookDetailsController::showPrivateSwitch() const
{
    return deps_.settings.allowPrivateBooks();
}

// --- Rating, private switch, back ---

void BookDetailsController::setRating(const QVariant& rating)
{
    // An invalid or null variant means the rating is to be removed, which differs from a rating of
    // 0.
    std::optional<std::int64_t> value;
    if (rating.isValid() && !rating.isNull())
        value = rating.toLongLong();
    runDetached(updateRating(value));
}

// Shows the new rating at once and saves it afterwards. If saving fails, the former rating is put
// back and an error is shown.
QCoro::Task<void> BookDetailsController::updateRating(std::optional<std::int64_t> rating)
{
    QPointer self(this);
    if (!book_ || !book_->id())
        co_return;
    const auto previous = book_->userRating();
    book_ = book_->copyWithRating(rating);
    emit changed();
    // A removed rating is sent as an explicit JSON null, which a default-constructed ordered_json
    // is.
    const auto change = BookDetailsValues::titled(book_->title(), "user_rating",
                                                  rating ? nlohmann::ordered_json(*rating)
                                                         : nlohmann::ordered_json());
    try {
        co_await deps_.books.updateBook(*book_->id(), change);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // A reload may have replaced the book while the save was running, so only the rating is
        // set back, on whatever book is held now.
        if (book_)
            book_ = book_->copyWithRating(previous);
        emit changed();
        deps_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_updating_rating"), errorText(e)));
    }
}

void BookDetailsController::setPrivate(bool value)
{
    runDetached(togglePrivate(value));
}

// Unlike the rating, the private value is not changed in memory first: the new state arrives with
// the reload after the save.
QCoro::Task<void> BookDetailsController::togglePrivate(bool value)
{
    QPointer self(this);
    if (!book_ || !book_->id())
        co_return;
    try {
        const auto change = BookDetailsValues::titled(book_->title(), "private", value);
        co_await deps_.books.updateBook(*book_->id(), change);
        if (!self)
            co_return;
        markChanged();
        co_await fetchBookDetails();
    } catch (const std::exception& e) {
        log("Error toggling private: " + errorText(e));
        if (self)
            emit changed(); // the switch shows the stored value again
    }
}

void BookDetailsController::back()
{
    runDetached(navigateBack());
}

QCoro::Task<void> BookDetailsController::navigateBack()
{
    // Only an edited book needs this. The old cover is evicted before the refresh goes out, so
    // that listeners redrawing in response do not start from the cached image.
    if (changed_) {
        evictDisplayedCover();
        deps_.refresh.refresh();
    }
    deps_.navigation.close(changed_);
    co_return;
}

// --- Status ---

void BookDetailsController::openStatusPicker()
{
    runDetached(showStatusPicker());
}

QCoro::Task<void> BookDetailsController::showStatusPicker()
{
    QPointer self(this);
    if (!book_)
        co_return;
    const ReadingStatusPickerModel picker(deps_.settings.locale(), book_->readingStatus(),
                                          deps_.settings.inventoryStatusesEnabled());
    QVariantList entries;
    for (const auto& choice : picker.entries()) {
        QVariantMap e = BookDetailsValues::entry(choice.status.value, choice.status.label);
        e.insert(QStringLiteral("icon"), choice.status.icon);
        e.insert(QStringLiteral("color"), choice.status.color);
        e.insert(QStringLiteral("selected"), choice.selected);
        entries.append(e);
    }
    const QVariantMap args = BookDetailsValues::sheet(text("status_label"), "entries", entries);
    const auto chosen = co_await prompts_->ask(QStringLiteral("statusPicker"), args);
    // An empty answer means nothing was chosen. The book is tested again because a reload may have
    // replaced it while the sheet was open.
    if (!self || !chosen || !book_)
        co_return;
    co_await changeStatus(chosen->toString());
}

// Choosing the status the book already has does nothing, and a missing status counts as an empty
// string. "reading" and "read" first ask for a date; other statuses are saved directly.
QCoro::Task<void> BookDetailsController::changeStatus(QString status)
{
    if (!book_ || status == book_->readingStatus().value_or(QString()))
        co_return;
    if (status == QLatin1String("reading"))
        co_await updateStatusWithDate(status, QStringLiteral("start_reading"));
    else if (status == QLatin1String("read"))
        co_await updateStatusWithDate(status, QStringLiteral("mark_as_read"));
    else
        co_await updateStatusDirectly(status);
}

QCoro::Task<void> BookDetailsController::updateStatusWithDate(QString status, QString titleKey)
{
    QPointer self(this);
    QVariantList options;
    for (const auto& [option, label] : kDateOptions)
        options.append(BookDetailsValues::entry(QString::fromLatin1(option), text(label)));
    const QVariantMap args = BookDetailsValues::sheet(text(titleKey), "options", options);
    const auto choice = co_await prompts_->ask(QStringLiteral("dateChoice"), args);
    // Leaving the sheet without a choice cancels the whole status change, which is different from
    // choosing "none".
    if (!self || !choice || !book_ || !book_->id())
        co_return;
    std::optional<QDateTime> date;
    const QString option = choice->toString();
    if (option == QLatin1String("today")) {
        // "today" keeps the current time of day, whereas a picked day is stored as its midnight in
        // local time.
        date = deps_.now();
    } else if (option == QLatin1String("pick")) {
        // The day is taken in local time so that the picker's upper limit matches the user's
        // calendar. Dates from 1900 up to today can be picked.
        const QDate today = deps_.now().toLocalTime().date();
        const QVariantMap range = BookDetailsValues::dateRange(QDate(1900, 1, 1), today, today);
        const auto picked = co_await prompts_->ask(QStringLiteral("datePicker"), range);
        if (!self || !picked || !book_)
            co_return;
        // The "none" option passes the test below with the date left empty, so the status is still
        // saved. An option key that is not in kDateOptions ends the change.
        date = QDateTime(picked->toDate(), QTime(0, 0));
    } else if (option != QLatin1String("none")) {
        co_return;
    }
    // Both the former status and the celebration snapshot must be taken before the update, because
    // the reload afterwards overwrites book_.
    const bool wasRead = book_->readingStatus() == QStringLiteral("read");
    const auto change = BookDetailsRules::statusChange(*book_, status, date, true);
    const auto snapshot = deps_.celebrations.snapshot();
    try {
        co_await deps_.books.updateBook(*book_->id(), change);
        if (!self)
            co_return;
        // Counts only a move into "read", so saving a book that was already read does not add
        // another.
        if (status == QLatin1String("read") && !wasRead)
            deps_.celebrations.plusOne(QStringLiteral("✓"));
        deps_.celebrations.celebrate(snapshot);
        deps_.snackBars.info(text("status_updated"));
        // The reload comes before markChanged, so the signal sent there finds the new status in
        // place.
        co_await fetchBookDetails();
        if (self)
            markChanged();
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(LabelText::join(text(LabelText::kKey),
                                                  text("error_updating_status"), errorText(e)));
    }
}

// Saves a status that needs no date, with no sheet and no celebration. The confirmation, reload
// and error message match the dated path.
QCoro::Task<void> BookDetailsController::updateStatusDirectly(QString status)
{
    QPointer self(this);
    if (!book_ || !book_->id())
        co_return;
    try {
        const auto change = BookDetailsRules::statusChange(*book_, status, {}, false);
        co_await deps_.books.updateBook(*book_->id(), change);
        if (!self)
            co_return;
        deps_.snackBars.info(text("status_updated"));
        co_await fetchBookDetails();
        if (self)
            markChanged();
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(LabelText::join(text(LabelText::kKey),
                                                  text("error_updating_status"), errorText(e)));
    }
}

// --- Cover ---

void BookDetailsController::openCoverOptions()
{
    runDetached(showCoverOptions());
}

QCoro::Task<void> BookDetailsController::showCoverOptions()
{
    QPointer self(this);
    if (!book_)
        co_return;
    const QVariantMap args = BookDetailsValues::sheet(coverActions_->sheetTitle(), "entries",
                                                      coverActions_->sheetEntries());
    const auto action = co_await prompts_->ask(QStringLiteral("coverOptions"), args);
    // Closing the sheet without a choice ends here. Otherwise the chosen entry's key goes to the
    // cover actions, which also supplied the sheet's title and entries.
    if (!self || !action)
        co_return;
    co_await coverActions_->run(action->toString());
}

} // namespace vellumora
