#pragma once

#include "services/catalogue/book_search.h"
#include "ui/catalogue/search/external_search_sources.h"
#include "ui/catalogue/view_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class BookCelebrations;
class BookRefreshNotifier;
class CopyRepository;
class SnackBarHost;
class ThemeProvider;

// What the online search reaches: the outside catalogues (through the core), the library for
// adding a record, the navigation and the news of a book added.
struct ExternalSearchServices
{
    ApiService& api;
    CopyRepository& copies;
    const ThemeProvider& settings;
    SnackBarHost& snackBars;
    BookRefreshNotifier& bookRefresh;
    BookCelebrations& celebrations;

    // The results of the outside catalogues; never fails (an empty list instead).
    std::function<QCoro::Task<QList<nlohmann::ordered_json>>(std::optional<QString> language,
                                                             BookSearch search)>
        search;
    // Which sources are enabled and whether Google Books has a key, from the defaults for the
    // interface language; never fails.
    std::function<QCoro::Task<external_search::SearchSourceChoice>(bool frenchInterface)>
        loadSources;
    // Whether the platform reports a network.
    std::function<QCoro::Task<bool>()> isOnline;
    // Opens a location, or a page that is no route, on top of the search.
    std::function<QCoro::Task<QVariant>(QString location)> push;
    std::function<QCoro::Task<QVariant>(QString screen, QVariantMap args)> pushPage;
    // Closes the search with its result.
    std::function<void(QVariant result)> close;
    std::function<void()> markHubCatalogDirty;
    std::function<void()> markHasBooks;
};

// The online search of the outside catalogues: a title, author and subject with a source and a
// language filter, the results grouped by work or as a flat list, and adding a record (or a copy
// of a book already catalogued) to the library. Closes with whether something was added.
class ExternalSearchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString author READ author WRITE setAuthor NOTIFY fieldsChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY fieldsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool filtersShown READ filtersShown NOTIFY stateChanged)
    Q_PROPERTY(bool groupedView READ groupedView WRITE setGroupedView NOTIFY stateChanged)
    Q_PROPERTY(bool added READ added NOTIFY stateChanged)
    // [{value, label, selected, warning}]: shown only with at least two sources besides "all".
    Q_PROPERTY(QVariantList sourceOptions READ sourceOptions NOTIFY sourcesChanged)
    Q_PROPERTY(bool sourceChipsShown READ sourceChipsShown NOTIFY sourcesChanged)
    // [{value, label}] and the entry shown.
    Q_PROPERTY(QVariantList languageOptions READ languageOptions NOTIFY languagesChanged)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY languagesChanged)
    // The cards of the last search (see external_search_cards.h) and the results header.
    Q_PROPERTY(QVariantList workCards READ workCards NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList resultCards READ resultCards NOTIFY resultsChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY resultsChanged)
    Q_PROPERTY(QString worksHeader READ worksHeader NOTIFY resultsChanged)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    // The Google Books warning stays longer than other messages.
    static constexpr int kGoogleWarningMs = 5000;

    ExternalSearchController(ExternalSearchServices services, std::optional<QString> initialQuery,
                             QObject* parent = nullptr);
    ~ExternalSearchController() override;

    // Loads the sources and takes over the route's query (searching after the first frame).
    void start();

    const QString& title() const { return title_; }
    const QString& author() const { return author_; }
    const QString& subject() const { return subject_; }
    void setTitle(const QString& value);
    void setAuthor(const QString& value);
    void setSubject(const QString& value);
    bool searching() const { return searching_; }
    const QString& errorText() const { return errorText_; }
    bool filtersShown() const { return filtersShown_; }
    bool groupedView() const { return groupedView_; }
    void setGroupedView(bool grouped);
    bool added() const { return added_; }
    QVariantList sourceOptions() const;
    bool sourceChipsShown() const { return sourcesLoaded_ && sources_.size() > 2; }
    QVariantList languageOptions() const { return languageOptions_; }
    int languageIndex() const;
    const QVariantList& workCards() const { return workCards_; }
    const QVariantList& resultCards() const { return resultCards_; }
    bool hasResults() const { return !results_.isEmpty(); }
    QString worksHeader() const;
    ViewPrompts* prompts() const { return prompts_; }

    const std::optional<QString>& selectedSource() const { return selectedSource_; }
    const std::optional<QString>& languageFilter() const { return languageFilter_; }
    // The last results as the search gave them, and grouped into works.
    const QVariantList& results() const { return results_; }
    const QVariantList& works() const { return works_; }

    Q_INVOKABLE void search();
    Q_INVOKABLE void toggleFilters();
    Q_INVOKABLE void selectSource(int index);
    Q_INVOKABLE void selectLanguage(int index);
    // Adds the edition a work card shows, or a flat result; opens a flat result's record page.
    Q_INVOKABLE void addEdition(int work, int edition);
    Q_INVOKABLE void addResult(int index);
    Q_INVOKABLE void openResult(int index);
    // Closes the search with whether something was added.
    Q_INVOKABLE void back();

    // The steps behind the intents, for callers that wait for them.
    QCoro::Task<void> runSearch();
    QCoro::Task<void> addBook(QVariantMap item);
    QCoro::Task<void> openUrl(QVariantMap item);
    QCoro::Task<void> loadSources();

signals:
    void fieldsChanged();
    void stateChanged();
    void sourcesChanged();
    void languagesChanged();
    void resultsChanged();

private:
    QString text(const char* key) const;
    bool anyCriteria() const;
    void searchIfCriteria();
    void refreshLanguages();
    void showResults(const QVariantList& items, const QVariantList& works);
    QCoro::Task<void> addCopy(std::int64_t bookId);

    ExternalSearchServices s_;
    std::optional<QString> initialQuery_;
    ViewPrompts* prompts_;
    QString title_;
    QString author_;
    QString subject_;
    QVariantList results_;
    QVariantList works_;
    QVariantList workCards_;
    QVariantList resultCards_;
    bool searching_ = false;
    QString errorText_;
    bool added_ = false;
    bool filtersShown_ = false;
    bool groupedView_ = true;
    std::optional<QString> selectedSource_;
    QVariantList sources_;
    bool sourcesLoaded_ = false;
    bool googleKeyPresent_ = false;
    bool initialQueryUsed_ = false;
    std::optional<QString> languageFilter_;
    QVariantList languageOptions_;
    bool closed_ = false;
};

} // namespace vellumora
