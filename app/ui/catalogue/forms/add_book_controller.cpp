/*
 * Drives the form for a new book, from the route arguments to the JSON record of the book.
 * Construction wires the ISBN timer, the shelf selector and the optional title completion; start()
 * then fills in the given title and ISBN and launches the loads, which run detached and may finish
 * in any order, even after the form is gone. Changes are announced with fieldsChanged, and leaving
 * goes through closeWith, which acts once.
 */
#include "ui/catalogue/forms/add_book_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/collection_repository.h"
#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "rules/book_status.h"
#include "services/app_exception.h"
#include "ui/catalogue/forms/added_book.h"
#include "ui/catalogue/forms/author_field_controller.h"
#include "ui/catalogue/forms/edit_book_values.h"
#include "ui/shelves/hierarchical_tag_selector_controller.h"
#include "utils/async/detached.h"
#include "utils/text/isbn_validator.h"

#include <QDateTime>
#include <QDebug>

namespace vellumora {

namespace {

QString argText(const QVariantMap& args, const char* key)
{
    const QVariant value = args.value(QString::fromLatin1(key));
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

using EditBookValues::wholeNumber;

} // namespace

// The values are positional, so their order must follow the members of the struct. An argument
// that is missing or null becomes an empty string, which the form treats as not given.
AddBookArgs AddBookArgs::fromMap(const QVariantMap& args)
{
    return {argText(args, "isbn"),         argText(args, "title"),
            argText(args, "collectionId"), argText(args, "collectionName"),
            argText(args, "shelfId"),      argText(args, "shelfName")};
}

// The base class is initialised first, so it can still read services before the move; the body
// must use s_, as services has been moved from by then.
AddBookController::AddBookController(AddBookArgs args, AddBookServices services, QObject* parent)
    : BookFormState(services.settings, services.tags, services.collections, services.snackBars,
                    parent),
      args_(std::move(args)), s_(std::move(services))
{
    readingStatus_ =
        QString::fromLatin1(s_.settings.inventoryStatusesEnabled() ? "available" : "to_read");
    digitalFormats_ = QStringList{QStringLiteral("paper")};
    isbnTimer_.setSingleShot(true);
    isbnTimer_.setInterval(kIsbnDelayMs);
    connect(&isbnTimer_, &QTimer::timeout, this, &AddBookController::onIsbnTimer);
    connect(&s_.settings, &ThemeProvider::changed, this, [this] { normaliseStatusLater(); });
    connect(shelves_, &HierarchicalTagSelectorController::selectionEdited, this,
            [this](const QStringList& paths) { subjects_ = paths; });
    // A form opened from a shelf starts with that shelf chosen. subjects_ and the selector must
    // agree, so both are set.
    if (!args_.shelfId.isEmpty()) {
        subjects_.append(args_.shelfId);
        shelves_->setSelection(subjects_);
    }
    // Title completion needs all three services; without them no object is made, so closing has to
    // test titles_.
    if (s_.searchTitles && s_.searchCache && s_.timers) {
        titles_ = new TitleCompletion(
            {s_.searchTitles, *s_.searchCache, *s_.timers, [this] { return text("editions"); }},
            this);
        connect(titles_, &TitleCompletion::searchingChanged, this, &BookFormState::busyChanged);
    }
}

// After closeWith this calls titles_->close() a second time, so that call must tolerate
// repetition.
AddBookController::~AddBookController()
{
    closed_ = true;
    if (titles_)
        titles_->close();
    // A cover file made here that no saved book took over goes with the form.
    if (tempCoverPath_ && s_.discardCover)
        s_.discardCover(*tempCoverPath_);
}

void AddBookController::start()
{
    if (!args_.title.isEmpty())
        title_ = args_.title;
    // A given ISBN is looked up at once, without waiting for the delay of isbnTimer_.
    if (!args_.isbn.isEmpty()) {
        isbn_ = args_.isbn;
        lastIsbnText_ = isbn_;
        runDetached(fetchBookDetails(args_.isbn));
    }
    runDetached(loadAuthors());
    runDetached(loadPreSelectedCollection());
}

QString AddBookController::screenTitle() const
{
    if (!args_.collectionName.isEmpty())
        return text("add_book_to_title") + QLatin1Char(' ') + args_.collectionName;
    if (!args_.shelfName.isEmpty())
        return text("add_book_to_title") + QLatin1Char(' ') + args_.shelfName;
    return text("add_book_title");
}

QCoro::Task<void> AddBookController::loadAuthors()
{
    // The form can be deleted while the task waits, so self must be tested after co_await and
    // before a member is touched.
    QPointer self(this);
    // The repository logs a failure and answers an empty list.
    const QStringList names = co_await s_.books.getAllAuthors();
    if (!self)
        co_return;
    authors_->setAllAuthors(names);
}

QCoro::Task<void> AddBookController::loadPreSelectedCollection()
{
    if (args_.collectionId.isEmpty())
        co_return;
    QPointer self(this);
    QList<Collection> collections;
    try {
        collections = co_await s_.collections.getCollections();
    } catch (const std::exception& e) {
        // A failure leaves the form usable without the preset collection. This path touches no
        // member, so it needs no self test.
        qDebug().noquote() << "Error loading pre-selected collection: " +
                                  QString::fromStdString(e.what());
        co_return;
    }
    if (!self)
        co_return;
    for (const Collection& collection : collections) {
        if (collection.id() != args_.collectionId)
            continue;
        // The same collection may have been picked while the list was loading; adding it again
        // would duplicate it.
        const bool already =
            std::any_of(selectedCollections_.begin(), selectedCollections_.end(),
                        [&](const Collection& c) { return c.id() == collection.id(); });
        if (!already) {
            selectedCollections_.append(collection);
            collectionSelector_->setSelection(selectedCollections_);
            emit fieldsChanged();
        }
        break;
    }
}

// Gives the status the chips display, which can differ from readingStatus_: a stored value that is
// not among the current options shows as the first option, and having no options gives an empty
// string.
QString AddBookController::shownStatus() const
{
    const QList<BookStatus> options =
        getStatusOptions(s_.settings.locale(), s_.settings.inventoryStatusesEnabled());
    for (const BookStatus& option : options)
        if (option.value == readingStatus_)
            return readingStatus_;
    return options.isEmpty() ? QString() : options.first().value;
}

QVariantList AddBookController::statusOptions() const
{
    const QString shown = shownStatus();
    QVariantList chips;
    for (const BookStatus& option :
         getStatusOptions(s_.settings.locale(), s_.settings.inventoryStatusesEnabled())) {
        // The option with an empty value means no status; it counts in shownStatus() but gets no
        // chip.
        if (option.value.isEmpty())
            continue;
        chips.append(QVariantMap{{QStringLiteral("value"), option.value},
                                 {QStringLiteral("label"), option.label},
                                 {QStringLiteral("icon"), option.icon},
                                 {QStringLiteral("color"), option.color},
                                 {QStringLiteral("selected"), option.value == shown}});
    }
    return chips;
}

void AddBookController::toggleStatus(const QString& value)
{
    // Tapping the selected chip clears the status. The test uses shownStatus() because the
    // highlighted chip may be the first option rather than the stored value.
    readingStatus_ = value == shownStatus() ? QString() : value;
    emit fieldsChanged();
    normaliseStatusLater();
}

// A status that is not among the options (the inventory setting changed, or the selected chip
// was tapped where "no status" is no option) becomes the first option after the frame.
void AddBookController::normaliseStatusLater()
{
    // Passing this as the context drops the call if the controller is deleted first. The signal
    // inside is sent only when the status really changes.
    QTimer::singleShot(0, this, [this] {
        const QString shown = shownStatus();
        if (shown != readingStatus_) {
            readingStatus_ = shown;
            emit fieldsChanged();
        }
    });
}

bool AddBookController::coverShown() const
{
    return !coverAddress_.isEmpty() || !title_.isEmpty() || !isbn_.isEmpty();
}

// Builds a card for each profile that has something to show besides a name. With no authors in the
// field the list is empty, even if profiles are loaded.
QVariantList AddBookController::authorProfiles() const
{
    QVariantList cards;
    if (!authorProfiles_ || !authorProfiles_->is_array() || authors_->authors().isEmpty())
        return cards;
    auto textOf = [](const nlohmann::ordered_json& entry, const char* key) {
        const auto it = entry.find(key);
        if (it == entry.end() || it->is_null())
            return QString();
        // Values may come as JSON text or as whole numbers; other types read as empty.
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        if (it->is_number_integer())
            return QString::number(it->get<long long>());
        return QString();
    };
    for (const auto& entry : *authorProfiles_) {
        if (!entry.is_object())
            continue;
        const QString born = textOf(entry, "birth_year");
        const QString died = textOf(entry, "death_year");
        // Birth 1900 and death 1950 give "1900 - 1950"; birth 1900 alone gives "1900 - Present".
        QString dates = born;
        if (!died.isEmpty())
            dates += QStringLiteral(" - ") + died;
        else if (!born.isEmpty())
            dates += QStringLiteral(" - Present");
        const QString bio = textOf(entry, "bio");
        const QString image = textOf(entry, "image_url");
        if (bio.isEmpty() && image.isEmpty() && dates.isEmpty())
            continue;
        cards.append(QVariantMap{{QStringLiteral("name"), textOf(entry, "name")},
                                 {QStringLiteral("dates"), dates},
                                 {QStringLiteral("bio"), bio},
                                 {QStringLiteral("imageUrl"), image}});
    }
    return cards;
}

QString AddBookController::existingBookLine() const
{
    if (!existingBook_)
        return {};
    QString line = existingBook_->title();
    if (existingBook_->author() && !existingBook_->author()->isEmpty())
        line += QStringLiteral(" - ") + *existingBook_->author();
    return line;
}

// Title, ISBN and authors decide whether back() asks first; the other fields alone do not.
bool AddBookController::hasFormData() const
{
    return !title_.isEmpty() || !isbn_.isEmpty() || !authors_->joined().isEmpty();
}

// With data entered this only emits discardRequested and the form stays open; discard() closes it
// without asking.
void AddBookController::back()
{
    if (hasFormData())
        emit discardRequested();
    else
        closeWith({});
}

void AddBookController::discard()
{
    closeWith({});
}

// s_.close is tried first, and s_.replace opens another page only if that returns false; with no
// s_.close set, neither happens.
void AddBookController::closeWith(const QVariant& result)
{
    if (closed_)
        return;
    // Set before the callbacks run, so a nested or later call returns at once.
    closed_ = true;
    isbnTimer_.stop();
    if (titles_)
        titles_->close();
    // Left after a save that made the book but failed later: the book is in the catalogue.
    if (createdId_ && !saving_ && !result.isValid())
        s_.bookRefresh.refresh();
    // Nothing to go back to: the book's page, or the library, rather than a form that is done.
    if (s_.close && !s_.close(result) && s_.replace)
        s_.replace(addedBookPage(result).value_or(QStringLiteral("/books")));
}

// Fields without a value are written as null rather than left out, such as the id and the reading
// dates of a new book.
nlohmann::ordered_json AddBookController::bookRecord() const
{
    using json = nlohmann::ordered_json;
    auto str = [](const QString& s) { return json(s.toStdString()); };
    auto list = [&](const QStringList& items) {
        // An empty list becomes null, not an empty array.
        if (items.isEmpty())
            return json();
        json out = json::array();
        for (const QString& item : items)
            out.push_back(item.toStdString());
        return out;
    };
    // The hint shows the interface language's separator: "12,50" is taken as "12.50" is.
    const json price = EditBookValues::parsePrice(price_);
    // Local time without an offset. One value serves both stamps, so created_at and updated_at are
    // equal in a new record.
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The nested pairs make a JSON object, and ordered_json keeps them in this order. An empty
    // cover address becomes null, while an empty summary or publisher stays an empty string.
    return json{{"id", nullptr},
                {"title", str(title_)},
                {"isbn", str(IsbnValidator::clean(isbn_))},
                {"summary", str(summary_)},
                {"publisher", str(publisher_)},
                {"publication_year", wholeNumber(year_)},
                {"reading_status", str(readingStatus_)},
                {"finished_reading_at", nullptr},
                {"started_reading_at", nullptr},
                {"author", str(authors_->joined())},
                {"subjects", list(subjects_)},
                {"cover_url", coverAddress_.isEmpty() ? json() : str(coverAddress_)},
                {"user_rating", nullptr},
                {"owned", owned_},
                {"price", price},
                {"digital_formats", list(digitalFormats_)},
                {"language", nullptr},
                {"available_copies", nullptr},
                {"private", private_},
                {"page_count", wholeNumber(pageCount_)},
                {"added_at", nullptr},
                {"hub_cover_upload_failed_at", nullptr},
                {"created_at", str(now)},
                {"updated_at", str(now)}};
}

} // namespace vellumora
