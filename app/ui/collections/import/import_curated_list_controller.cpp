/*
 * Drives a page that loads categories of book lists, counts how many books of each list the
 * catalogue holds, and imports a chosen list once a status is picked. start() reads the categories
 * and selects the first; a selection loads its lists, asks the catalogue about ISBN keys not asked
 * before, then counts and emits changed(). The cards are rebuilt from lists_, owned_ and
 * languages_ on each read, so these must be up to date before that signal. The work runs in
 * detached coroutines that can outlive the controller, so they take locals before suspending and
 * check a QPointer before returning to members.
 */
#include "ui/collections/import/import_curated_list_controller.h"

#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/import_export/collection_import_service.h"
#include "services/import_export/curated_lists_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"
#include "utils/text/isbn_validator.h"

#include <QPointer>

namespace vellumora {

namespace {

constexpr int kCuratedSnackMs = 4000;
constexpr int kCardBooks = 3;
constexpr int kCardTags = 4;

// Writes the map on one line for the log: en with Classics and fr with Classiques give "{en:
// Classics, fr: Classiques}", and an empty map gives "{}".
QString languageMapText(const LanguageMap& texts)
{
    QStringList parts;
    for (const auto& [code, value] : texts)
        parts.append(code + QStringLiteral(": ") + value);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

ImportCuratedListController::ImportCuratedListController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)), prompts_(new ViewPrompts(this))
{
    languages_ = s_.userLanguages();
}

QString
ImportCuratedListController::text(const char* key,
                                  const std::vector<std::pair<QString, QString>>& params) const
{
    return s_.translate(QString::fromLatin1(key), params);
}

QString ImportCuratedListController::categoryIcon(const QString& icon)
{
    // An icon name outside this set becomes "list", so the category data cannot hand the page an
    // arbitrary name.
    static const QSet<QString> known{QStringLiteral("emoji_events"), QStringLiteral("category"),
                                     QStringLiteral("auto_stories"), QStringLiteral("menu_book")};
    return known.contains(icon) ? icon : QStringLiteral("list");
}

QVariantList ImportCuratedListController::categories() const
{
    const QString language = s_.language();
    QVariantList out;
    for (const CuratedCategory& category : categories_)
        out.append(QVariantMap{{QStringLiteral("id"), category.id},
                               {QStringLiteral("title"), category.getTitle(language)},
                               {QStringLiteral("icon"), categoryIcon(category.icon)}});
    return out;
}

void ImportCuratedListController::start()
{
    runDetached(startNow());
}

QCoro::Task<void> ImportCuratedListController::startNow()
{
    QPointer self(this);
    CuratedListsService& service = s_.lists;
    // Copied because the catch block below may run after the controller, and s_ with it, is gone.
    const std::function<void(const QString&)> log = s_.log;
    std::optional<QList<CuratedCategory>> read;
    try {
        read = co_await service.loadCategories();
    } catch (...) {
        log(QStringLiteral("Error loading curated categories: ") +
            ffi_policy::errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    // A failed read and an empty answer end alike: loading stops with no category selected, and
    // only the log tells them apart.
    if (!read || read->isEmpty()) {
        loading_ = false;
        emit changed();
        co_return;
    }
    // Stored before the selection, because selectCategoryNow() looks the id up in categories_.
    categories_ = std::move(*read);
    co_await selectCategoryNow(categories_.first().id);
}

void ImportCuratedListController::selectCategory(const QString& id)
{
    // startNow() reaches selectCategoryNow() without passing here, which is why the same check
    // stands there too.
    if (importing_)
        return;
    runDetached(selectCategoryNow(id));
}

// The id is taken by value so that it lives in the coroutine frame; a reference could dangle after
// the first suspension.
QCoro::Task<void> ImportCuratedListController::selectCategoryNow(QString id)
{
    const auto category = std::find_if(categories_.cbegin(), categories_.cend(),
                                       [&](const CuratedCategory& c) { return c.id == id; });
    if (category == categories_.cend() || importing_)
        co_return;
    const int selection = ++selection_;
    selected_ = id;
    loading_ = true;
    otherOpen_ = false;
    emit changed();
    QPointer self(this);
    CuratedListsService& service = s_.lists;
    // Copied because the iterator points into categories_, which may be destroyed with the
    // controller while the lists load.
    const CuratedCategory chosen = *category;
    QList<CuratedList> lists = co_await service.loadListsForCategory(chosen);
    if (!self)
        co_return;
    // The lists are stored only after this wait, so the new cards appear together with their
    // counts.
    co_await loadOwned(lists);
    // Choosing A takes number 1 and choosing B then takes 2. If A's lists arrive last, 1 no longer
    // equals selection_ and they are dropped, leaving lists_ and loading_ to B.
    if (!self || selection != selection_)
        co_return;
    lists_ = std::move(lists);
    countOwned();
    loading_ = false;
    emit changed();
}

// The lists come by value, so the coroutine has its own copy whatever happens to the caller's.
QCoro::Task<void> ImportCuratedListController::loadOwned(QList<CuratedList> lists)
{
    const QString language = s_.language();
    QStringList keys;
    for (const CuratedList& list : lists) {
        for (const CuratedBook& book : list.books) {
            const QString key = IsbnValidator::key(book.isbnFor(language));
            // A key enters asked_ before the request goes out, so a book named in several lists
            // appears once in the request. Books that give an empty key are left out.
            if (!key.isEmpty() && !asked_.contains(key)) {
                asked_.insert(key);
                keys.append(key);
            }
        }
    }
    if (keys.isEmpty())
        co_return;
    QPointer self(this);
    ApiService& api = s_.api;
    const std::function<void(const QString&)> log = s_.log;
    try {
        const QSet<QString> held = co_await api.findCataloguedIsbns(keys);
        // Merged rather than assigned, so that the answers for earlier categories still count when
        // one of them is selected again.
        if (self)
            held_.unite(held);
    } catch (...) {
        log(QStringLiteral("Error loading library ISBNs: ") +
            ffi_policy::errorText(std::current_exception()));
        // Asked again with the next category or opening.
        if (self)
            for (const QString& key : keys)
                asked_.remove(key);
    }
}

// Works from lists_ and held_ without a new request, so it can be repeated whenever either of them
// or the language changes.
void ImportCuratedListController::countOwned()
{
    owned_.clear();
    for (const CuratedList& list : lists_)
        owned_.insert(list.id, countOwnedBooks(list));
}

// Counts entries, not distinct books: an ISBN named twice in a list adds two, in step with the
// total that card() takes from the number of entries.
int ImportCuratedListController::countOwnedBooks(const CuratedList& list) const
{
    const QString language = s_.language();
    int owned = 0;
    for (const CuratedBook& book : list.books)
        if (held_.contains(IsbnValidator::key(book.isbnFor(language))))
            ++owned;
    return owned;
}

QString ImportCuratedListController::displayTitle(const CuratedBook& book)
{
    if (!book.note)
        return book.isbn;
    // The dereference relies on titleFromNote() holding a value whenever the note is set.
    return *book.titleFromNote();
}

QString ImportCuratedListController::languageLabel(const QStringList& codes)
{
    static const QHash<QString, QString> names{
        {"fr", "Français"},
        {"en", "English"},
        {"es", "Español"},
        {"de", "Deutsch"},
        {"it", "Italiano"},
        {"pt", "Português"},
        {"pt-BR", "Português (Brasil)"},
        {"pt-PT", "Português (Portugal)"},
        {"nl", "Nederlands"},
        {"nb", "Norsk"},
        {"ru", "Русский"},
        {"ja", "日本語"},
        {"zh-CN", "中文 (简体)"},
        {"zh-TW", "中文 (繁體)"},
        {"ar", "العربية"},
        {"ko", "한국어"},
        {"pl", "Polski"},
        {"sv", "Svenska"},
        {"da", "Dansk"},
        {"uk", "Українська"},
        {"fi", "Suomi"},
        {"cs", "Čeština"},
        {"el", "Ελληνικά"},
        {"tr", "Türkçe"},
        {"he", "עברית"},
        {"la", "Latina"},
        {"ro", "Română"},
        {"hu", "Magyar"},
        {"ca", "Català"},
        {"bg", "Български"},
    };
    QStringList shown;
    // The lookup matches the whole code, so "pt-BR" has its own name and does not fall back to
    // "pt". The codes "fr" and "xx" give "Français, XX".
    for (const QString& code : codes)
        shown.append(names.value(code, code.toUpper()));
    return shown.join(QStringLiteral(", "));
}

QVariantMap ImportCuratedListController::card(const CuratedList& list) const
{
    const QString language = s_.language();
    const int total = static_cast<int>(list.books.size());
    // A list id that has not been counted reads as 0.
    const int owned = owned_.value(list.id);
    QVariantList books;
    // With 8 books the card names 3 and moreBooks is 5; with 2 books it names both and moreBooks
    // is 0.
    for (int i = 0; i < std::min(kCardBooks, total); ++i)
        books.append(displayTitle(list.books[i]));
    QString title;
    try {
        title = list.getTitle(language);
    } catch (const ListFormatError&) {
        // The strict reader refuses a list without title: this does not happen.
    }
    // Owning 2 of 8 books gives a progress of 0.25. An empty list gets 0.0 without a division by
    // zero and is not complete, although owned equals total there.
    return {
        {QStringLiteral("id"), list.id},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), list.getDescription(language).value_or(QString())},
        {QStringLiteral("coverUrl"), list.coverUrl.value_or(QString())},
        {QStringLiteral("languages"), languageLabel(list.contentLanguages)},
        {QStringLiteral("tags"), QStringList(list.tags.mid(0, kCardTags))},
        {QStringLiteral("owned"), owned},
        {QStringLiteral("total"), total},
        {QStringLiteral("progress"), total > 0 ? double(owned) / total : 0.0},
        {QStringLiteral("complete"), total > 0 && owned == total},
        {QStringLiteral("books"), books},
        {QStringLiteral("moreBooks"), std::max(0, total - kCardBooks)},
        {QStringLiteral("progressText"),
         text("curated_progress_label", {{QStringLiteral("owned"), QString::number(owned)},
                                         {QStringLiteral("total"), QString::number(total)}})},
        {QStringLiteral("moreText"),
         text("curated_more_books",
              {{QStringLiteral("count"), QString::number(std::max(0, total - kCardBooks))}})},
    };
}

QVariantList ImportCuratedListController::cards(bool inUserLanguages) const
{
    // The split is made anew on each read. With lists in French, English and Japanese and a reader
    // of French and English, true gives two cards and false gives one; for a reader of German
    // only, true gives none and false all three.
    const CuratedListPartition split = partitionCuratedListsByLanguage(lists_, languages_);
    QVariantList out;
    if (split.inUserLanguages.isEmpty()) {
        // Nothing in the reader's languages: every list, without headers.
        if (!inUserLanguages)
            for (const CuratedList& list : lists_)
                out.append(card(list));
        return out;
    }
    for (const CuratedList& list : inUserLanguages ? split.inUserLanguages : split.otherLanguages)
        out.append(card(list));
    return out;
}

QString ImportCuratedListController::otherLanguagesHint() const
{
    const CuratedListPartition split = partitionCuratedListsByLanguage(lists_, languages_);
    return text("curated_other_languages_hint",
                {{QStringLiteral("count"), QString::number(split.otherLanguages.size())}});
}

void ImportCuratedListController::toggleOtherLanguages()
{
    otherOpen_ = !otherOpen_;
    emit changed();
}

void ImportCuratedListController::languagesChanged()
{
    // The languages and the counts are kept in members, unlike titles and descriptions, which ask
    // for the language on each read. Both must be refreshed before changed() makes the page read
    // the cards again.
    languages_ = s_.userLanguages();
    countOwned(); // the interface language picks the editions counted
    emit changed();
}

// The pointer leads into lists_ and holds only until that list is replaced, so a caller that
// suspends has to copy the list first.
const CuratedList* ImportCuratedListController::findShown(const QString& id) const
{
    for (const CuratedList& list : lists_)
        if (list.id == id)
            return &list;
    return nullptr;
}

void ImportCuratedListController::importList(const QString& listId)
{
    if (importing_)
        return;
    runDetached(importListNow(listId));
}

QCoro::Task<void> ImportCuratedListController::importListNow(QString listId)
{
    const CuratedList* shown = findShown(listId);
    if (!shown || importing_)
        co_return;
    // Another category can be selected while the dialog is open, which replaces lists_ and would
    // leave the pointer dangling.
    const CuratedList list = *shown;
    const QString language = s_.language();
    QString title;
    // A list whose title cannot be resolved ends the import here, before the dialog and without a
    // message.
    try {
        title = list.getTitle(language);
    } catch (const ListFormatError&) {
        co_return;
    }
    const QString debug = QStringLiteral("📚 Import DEBUG - ");
    s_.log(debug + QStringLiteral("list.id: ") + list.id);
    s_.log(debug + QStringLiteral("langCode: ") + language);
    s_.log(debug + QStringLiteral("list.title map: ") + languageMapText(list.title));
    s_.log(debug + QStringLiteral("listTitle (resolved): ") + title);

    QPointer self(this);
    QVariantMap dialog;
    dialog.insert(QStringLiteral("title"),
                  text("import_list_title", {{QStringLiteral("title"), title}}));
    dialog.insert(
        QStringLiteral("description"),
        text("import_list_desc", {{QStringLiteral("count"), QString::number(list.books.size())}}));
    dialog.insert(QStringLiteral("status"), QStringLiteral("wanting"));
    const std::optional<QVariant> chosen =
        co_await prompts_->ask(QStringLiteral("importStatus"), dialog);
    // importing_ is tested again because it is set only after the answer, so another import may
    // have begun while this dialog was open.
    if (!self || !chosen || importing_)
        co_return;
    const QString status = chosen->toString();
    if (status != QLatin1String("owned") && status != QLatin1String("to_read") &&
        status != QLatin1String("wanting"))
        co_return;
    // From here until the flag is cleared, selecting a category and starting another import are
    // refused.
    importing_ = true;
    emit changed();

    // Everything the import needs lives in this frame: it runs to its end even when the page goes.
    CollectionImportService service(s_.api);
    // Copied because it is called before the check of self, when s_ may already be gone.
    const std::function<void()> catalogueChanged = s_.catalogueChanged;
    // The choice becomes two arguments: "owned" gives an empty status and true, "to_read" gives
    // "to_read" and true, "wanting" gives "wanting" and false.
    const QString readingStatus = status == QLatin1String("owned") ? QString() : status;
    std::optional<CollectionImportResult> result;
    std::exception_ptr failure;
    try {
        result = co_await service.importList(language, list, readingStatus,
                                             status != QLatin1String("wanting"));
    } catch (...) {
        // Kept for later instead of being reported here, so that success and failure share the
        // check of self and the clearing of importing_.
        failure = std::current_exception();
    }
    // A partial import made books too: the library lists and the hub must see them.
    if (result && (result->collection || result->imported > 0) && catalogueChanged)
        catalogueChanged();
    if (!self)
        co_return;
    importing_ = false;
    emit changed();
    // Tested before the result is read: when the call threw, result is empty and must not be
    // dereferenced.
    if (failure) {
        s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("unexpected_error"),
                                           ffi_policy::errorText(failure)));
        co_return;
    }
    // The page stays open after an error, even if some books were imported; close() is reached
    // only without one.
    if (result->error) {
        s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error"), *result->error));
        co_return;
    }
    QString message =
        text("collection_created", {{QStringLiteral("title"), title},
                                    {QStringLiteral("count"), QString::number(result->imported)}});
    if (result->skipped > 0)
        message +=
            QLatin1Char(' ') + text("books_skipped_count",
                                    {{QStringLiteral("count"), QString::number(result->skipped)}});
    s_.snackBars.info(message, kCuratedSnackMs);
    // Comes last, so nothing of the controller is used after the page has been told to close.
    s_.close(QVariant(true));
}

} // namespace vellumora
