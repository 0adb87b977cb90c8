/*
 * Holds the state of a search screen over outside catalogues: the typed fields, the source and
 * language filters, the results and the reason for an empty page. A search runs as a detached
 * coroutine that clears the old results, queries the services, groups the records into works and
 * hands both lists to showResults, which builds the cards. Signals tell the view what to read
 * again, so members are set before the matching signal goes out. Coroutines hold a QPointer to the
 * controller and test it after waiting, since the screen may close first. Changing a filter
 * searches again once a field is filled.
 */
#include "ui/catalogue/search/external_search_controller.h"

#include "providers/theme_provider.h"
#include "services/app_exception.h"
#include "services/translation_service.h"
#include "ui/catalogue/search/external_search_cards.h"
#include "ui/catalogue/search/external_search_grouping.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/json/json_variant.h"
#include "utils/locale/label_text.h"
#include "utils/locale/language_tags.h"
#include "utils/locale/number_format.h"

#include <QDebug>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

using vellumora::logging::log;

// Tells a stored null or missing value from a real one; an empty text counts as held.
bool holds(const QVariantMap& map, const char* key)
{
    const auto it = map.constFind(QLatin1String(key));
    return it != map.constEnd() && it->isValid() && !it->isNull();
}

QString textOf(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

QString bracketed(const QStringList& list)
{
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

ExternalSearchController::ExternalSearchController(ExternalSearchServices services,
                                                   std::optional<QString> initialQuery,
                                                   QObject* parent)
    : QObject(parent), s_(std::move(services)), initialQuery_(std::move(initialQuery)),
      prompts_(new ViewPrompts(this))
{
    // Run once by hand because the connection below reacts only to later changes; without it the
    // language list would start empty.
    refreshLanguages();
    // Passing this as context ends the connection when the controller is destroyed, so the lambda
    // cannot run on a dead object.
    connect(&s_.settings, &ThemeProvider::changed, this, [this] {
        // The screen's dependencies changed: the sources load again until a load completed, and
        // the language list follows the reading languages.
        if (!sourcesLoaded_)
            runDetached(loadSources());
        refreshLanguages();
    });
}

ExternalSearchController::~ExternalSearchController() = default;

// Reads the locale on each call, so a text fetched after a language change is in the new language.
QString ExternalSearchController::text(const char* key) const
{
    return TranslationService::translate(s_.settings.locale(), QString::fromLatin1(key));
}

// May be called more than once: the initial query is used a single time, and sources are requested
// only until a load has completed.
void ExternalSearchController::start()
{
    if (!sourcesLoaded_)
        runDetached(loadSources());
    if (initialQueryUsed_ || !initialQuery_ || initialQuery_->isEmpty())
        return;
    initialQueryUsed_ = true;
    setTitle(*initialQuery_);
    // Waits for the next turn of the event loop, so start returns before the search begins; the
    // timer is dropped if the controller goes first.
    QTimer::singleShot(0, this, [this] { search(); });
}

// Begins with defaults that depend on whether the locale is French and replaces them with the
// loader's answer if the services provide one.
QCoro::Task<void> ExternalSearchController::loadSources()
{
    QPointer self(this);
    const bool french =
        normalizeLanguageCode(localeToTag(s_.settings.locale())) == QLatin1String("fr");
    external_search::SearchSourceChoice choice =
        external_search::SearchSourceChoice::defaults(french);
    if (s_.loadSources) {
        auto loading = s_.loadSources(french);
        choice = co_await std::move(loading);
    }
    if (!self)
        co_return;
    // Options and key flag are both stored before the signal, because sourceOptions reads the two
    // together.
    sources_ = external_search::sourceOptions(choice, text("source_filter_all"));
    googleKeyPresent_ = choice.googleKeyPresent;
    // Set only at the end: a load that fails leaves it false, and the next settings change tries
    // again.
    sourcesLoaded_ = true;
    emit sourcesChanged();
}

// Adds the changing parts, selected and warning, to copies of the stored options, so choosing a
// source needs no reload.
QVariantList ExternalSearchController::sourceOptions() const
{
    QVariantList out;
    for (const QVariant& entry : sources_) {
        QVariantMap option = entry.toMap();
        const QVariant value = option.value(QStringLiteral("value"));
        // A null value stands for all sources and becomes nullopt, which equals an unset
        // selectedSource_; that marks the first choice as selected.
        const std::optional<QString> v =
            value.isNull() ? std::nullopt : std::optional(value.toString());
        option[QStringLiteral("selected")] = v == selectedSource_;
        option[QStringLiteral("warning")] =
            v == QStringLiteral("google_books") && !googleKeyPresent_;
        // The view gets an empty text in place of null. The stored entry keeps its null, which
        // selectSource relies on.
        if (!value.isValid() || value.isNull())
            option[QStringLiteral("value")] = QString();
        out.append(option);
    }
    return out;
}

// Builds the list in a fixed order: "my languages" with a null value, the reading languages, then
// "*" for all. Two reading languages give four entries, with "*" at index 3.
void ExternalSearchController::refreshLanguages()
{
    QVariantList options;
    options.append(QVariantMap{{QStringLiteral("value"), QVariant()},
                               {QStringLiteral("label"), text("lang_filter_my_languages")}});
    for (const QString& tag : s_.settings.userLanguages()) {
        // A tag that is not among the known languages is shown as it is.
        QString label = tag;
        for (const auto& [known, name] : knownLanguages())
            if (known == tag)
                label = name;
        options.append(
            QVariantMap{{QStringLiteral("value"), tag}, {QStringLiteral("label"), label}});
    }
    options.append(QVariantMap{{QStringLiteral("value"), QStringLiteral("*")},
                               {QStringLiteral("label"), text("lang_filter_all")}});
    languageOptions_ = options;
    // A reading language removed in the settings leaves the filter: back to "my languages".
    if (languageFilter_ && *languageFilter_ != QLatin1String("*") &&
        !s_.settings.userLanguages().contains(*languageFilter_))
        languageFilter_.reset();
    emit languagesChanged();
}

// Index 0 stands for an unset filter, so the loop starts at 1. A filter not found in the list also
// reads as 0.
int ExternalSearchController::languageIndex() const
{
    if (!languageFilter_)
        return 0;
    for (int i = 1; i < languageOptions_.size(); ++i)
        if (languageOptions_[i].toMap().value(QStringLiteral("value")).toString() ==
            *languageFilter_)
            return i;
    return 0;
}

// Returning on an equal value keeps a two-way binding in the view from signalling back and forth.
// Typing alone starts no search.
void ExternalSearchController::setTitle(const QString& value)
{
    if (title_ == value)
        return;
    title_ = value;
    emit fieldsChanged();
}

void ExternalSearchController::setAuthor(const QString& value)
{
    if (author_ == value)
        return;
    author_ = value;
    emit fieldsChanged();
}

void ExternalSearchController::setSubject(const QString& value)
{
    if (subject_ == value)
        return;
    subject_ = value;
    emit fieldsChanged();
}

void ExternalSearchController::setGroupedView(bool grouped)
{
    if (groupedView_ == grouped)
        return;
    groupedView_ = grouped;
    emit stateChanged();
}

void ExternalSearchController::toggleFilters()
{
    filtersShown_ = !filtersShown_;
    emit stateChanged();
}

bool ExternalSearchController::anyCriteria() const
{
    return !title_.isEmpty() || !author_.isEmpty() || !subject_.isEmpty();
}

// Used by the filters: changing one on a blank form must not bring up the request to enter a
// search term.
void ExternalSearchController::searchIfCriteria()
{
    if (anyCriteria())
        search();
}

// Null means all sources and clears the selection; an index outside the list changes nothing.
void ExternalSearchController::selectSource(int index)
{
    if (index < 0 || index >= sources_.size())
        return;
    const QVariant value = sources_[index].toMap().value(QStringLiteral("value"));
    selectedSource_ = value.isNull() ? std::nullopt : std::optional(value.toString());
    emit sourcesChanged();
    // Only a warning: the source stays selected and the search below still runs.
    if (selectedSource_ == QStringLiteral("google_books") && !googleKeyPresent_)
        s_.snackBars.info(text("google_books_no_api_key_snackbar"), kGoogleWarningMs);
    searchIfCriteria();
}

// Stores nullopt for "my languages", "*" for all, or a single tag; runSearch and refreshLanguages
// both depend on these three forms.
void ExternalSearchController::selectLanguage(int index)
{
    if (index < 0 || index >= languageOptions_.size())
        return;
    const QVariant value = languageOptions_[index].toMap().value(QStringLiteral("value"));
    languageFilter_ = value.isNull() ? std::nullopt : std::optional(value.toString());
    emit languagesChanged();
    searchIfCriteria();
}

QString ExternalSearchController::worksHeader() const
{
    return NumberFormat::count(works_.size(), s_.settings.locale()) + QLatin1Char(' ') +
           text("works");
}

void ExternalSearchController::search()
{
    runDetached(runSearch());
}

// Runs one search at a time, from the check of the fields to the final state. Failures end here as
// page state and are not thrown on.
QCoro::Task<void> ExternalSearchController::runSearch()
{
    if (searching_) {
        log(QStringLiteral("⚠️ _search() blocked: already searching (source=") +
            selectedSource_.value_or(QStringLiteral("null")) + QLatin1Char(')'));
        co_return;
    }
    if (!anyCriteria()) {
        s_.snackBars.info(text("enter_search_term"));
        co_return;
    }
    QPointer self(this);
    // Set before the first co_await, so a second call made while this one waits is turned away
    // above.
    searching_ = true;
    offline_ = false;
    searched_ = false;
    errorText_.clear();
    // Clears the old cards at once; if the search then fails, the page shows the failure and no
    // stale results.
    showResults({}, {});
    emit stateChanged();

    const QStringList userLanguages = s_.settings.userLanguages();
    // An unset filter sends the reading languages joined, such as "fr,en"; "*" leaves this unset;
    // a chosen tag is sent alone.
    std::optional<QString> language;
    if (!languageFilter_)
        language = userLanguages.join(QLatin1Char(','));
    else if (*languageFilter_ != QLatin1String("*"))
        language = *languageFilter_;
    BookSearch terms;
    terms.title = title_;
    terms.author = author_;
    terms.subject = subject_;
    terms.source = selectedSource_.value_or(QString());
    try {
        auto searching = s_.search(language, terms);
        const QList<ordered_json> found = co_await std::move(searching);
        if (!self)
            co_return;
        QVariantList items;
        items.reserve(found.size());
        for (const ordered_json& item : found)
            items.append(json_variant::toVariant(item));
        const auto works = external_search::groupResultsByWork(
            items, external_search::languageListForFilter(languageFilter_, userLanguages));
        // Grouping can refuse the records. Throwing before showResults means the flat list is not
        // shown without its works.
        if (!works)
            throw std::runtime_error(
                "Exception: a publication year that is not a whole number cannot be ordered");
        showResults(items, *works);
        // True only for a finished search without hits, which is what tells "nothing found" from
        // "not searched yet".
        searched_ = items.isEmpty();
        log(QStringLiteral("🔍 Search returned %1 results").arg(items.size()));
        log(QStringLiteral("📚 Grouped into %1 works").arg(works->size()));
        log(QStringLiteral("🌐 Lang filter: ") + languageFilter_.value_or(QStringLiteral("null")) +
            QStringLiteral(" | User langs: ") + bracketed(userLanguages));
        QStringList sources;
        for (const QVariant& item : items) {
            const QString source = textOf(item.toMap().value(QStringLiteral("source")));
            if (!source.isEmpty() && !sources.contains(source))
                sources << source;
        }
        log(QStringLiteral("🗂️ Sources: {") + sources.join(QStringLiteral(", ")) +
            QLatin1Char('}'));
        // The log is kept short: at most five works, with two editions of each.
        for (qsizetype w = 0; w < std::min<qsizetype>(5, works->size()); ++w) {
            const QVariantMap work = works->at(w).toMap();
            const QVariantList editions = work.value(QStringLiteral("editions")).toList();
            log(QStringLiteral("  - \"") + textOf(work.value(QStringLiteral("title"))) +
                QStringLiteral("\": %1 edition(s)").arg(editions.size()));
            for (qsizetype e = 0; e < std::min<qsizetype>(2, editions.size()); ++e) {
                const QVariantMap edition = editions[e].toMap();
                log(QStringLiteral("    > Lang: ") +
                    (holds(edition, "language") ? textOf(edition.value("language"))
                                                : QStringLiteral("NULL")) +
                    QStringLiteral(" | Pub: ") + textOf(edition.value("publisher")));
            }
        }
    } catch (const CataloguesOffline&) {
        if (!self)
            co_return;
        offline_ = true;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        errorText_ = LabelText::join(text(LabelText::kKey), text("search_failed"),
                                     QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Reached after success and after both handlers. A path that left earlier with the controller
    // alive would block later searches for good.
    searching_ = false;
    emit stateChanged();
}

// Offline outranks an empty result, and the start page is the last case. The title and message
// keys below follow the same order, so the three must change together.
QString ExternalSearchController::emptyIcon() const
{
    return QString::fromLatin1(offline_ ? "cloud_off" : searched_ ? "search_off" : "search");
}

QString ExternalSearchController::emptyTitleKey() const
{
    return QString::fromLatin1(offline_    ? "catalogues_offline"
                               : searched_ ? "no_books_found"
                                           : "feature_search");
}

QString ExternalSearchController::emptyMessageKey() const
{
    return QString::fromLatin1(offline_    ? "catalogues_offline_hint"
                               : searched_ ? "external_search_nothing_found"
                                           : "external_search_empty_hint");
}

void ExternalSearchController::addByHand()
{
    runDetached(addByHandNow());
}

// Opens the form for entering a book by hand and waits for its answer. Only the title is carried
// over, trimmed, and it is left out when blank.
QCoro::Task<void> ExternalSearchController::addByHandNow()
{
    if (!s_.push)
        co_return;
    QPointer self(this);
    QUrlQuery query;
    if (!title_.trimmed().isEmpty())
        query.addQueryItem(QStringLiteral("title"), title_.trimmed());
    QUrl location(QStringLiteral("/books/add"));
    location.setQuery(query);
    // Full encoding keeps the route valid for titles with spaces: "Le Horla" becomes
    // /books/add?title=Le%20Horla.
    const QVariant result = co_await s_.push(location.toString(QUrl::FullyEncoded));
    // A null answer means nothing to record; added_ is only ever raised, so an earlier addition is
    // not lost.
    if (self && !result.isNull() && !added_) {
        added_ = true;
        emit stateChanged();
    }
}

// Stores the raw lists and builds one card for each entry in the same order. Card positions can
// then be used as indexes into works_ and results_ by addEdition, addResult and openResult, so the
// lists must be replaced together.
void ExternalSearchController::showResults(const QVariantList& items, const QVariantList& works)
{
    results_ = items;
    works_ = works;
    workCards_.clear();
    resultCards_.clear();
    for (const QVariant& work : works_)
        workCards_.append(external_search::workCard(work.toMap()));
    const QString unknownTitle = text("unknown_title");
    const QString unknownAuthor = text("unknown_author");
    for (const QVariant& item : results_)
        resultCards_.append(external_search::resultCard(item.toMap(), unknownTitle, unknownAuthor));
    // Sent last, when lists and cards agree again.
    emit resultsChanged();
}

// Closes at most once, however often it is called, and passes on whether anything was added to the
// library.
void ExternalSearchController::back()
{
    if (closed_)
        return;
    closed_ = true;
    if (s_.close)
        s_.close(added_);
}

} // namespace vellumora
