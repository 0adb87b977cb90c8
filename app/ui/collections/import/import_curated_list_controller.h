#pragma once

#include "services/import_export/curated_list.h"
#include "ui/catalogue/view_prompts.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class CuratedListsService;
class SnackBarHost;

// The page of the curated reading lists: the categories as chips, the lists of the chosen one
// split by the reader's languages, how many books of each the catalogue already holds, and the
// import of a list as a new collection. It closes with true after an import.
class ImportCuratedListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its page")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    // [{id, title, icon}] in index order.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY changed)
    // Cards of the lists in the reader's languages and of the others (see card()). When no list is
    // in the reader's languages, every card is among the others and the page shows no headers.
    Q_PROPERTY(QVariantList yourLists READ yourLists NOTIFY changed)
    Q_PROPERTY(QVariantList otherLists READ otherLists NOTIFY changed)
    Q_PROPERTY(bool otherLanguagesOpen READ otherLanguagesOpen NOTIFY changed)
    // "curated_other_languages_hint" with the number of lists in other languages.
    Q_PROPERTY(QString otherLanguagesHint READ otherLanguagesHint NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    struct Services
    {
        ApiService& api;
        SnackBarHost& snackBars;
        CuratedListsService& lists;
        // The text of a key in the interface language, with its "{name}" values.
        std::function<QString(const QString& key, const std::vector<std::pair<QString, QString>>&)>
            translate;
        // The interface language code: titles, descriptions and editions are chosen for it.
        std::function<QString()> language;
        // The interface language and the reading languages, as bare codes.
        std::function<QSet<QString>()> userLanguages;
        // Books were created or a collection made.
        std::function<void()> catalogueChanged;
        // Closes the page with the value.
        std::function<void(QVariant)> close;
        // A line for the application's log.
        std::function<void(const QString&)> log;
    };

    explicit ImportCuratedListController(Services services, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    bool importing() const { return importing_; }
    QVariantList categories() const;
    const QString& selectedCategory() const { return selected_; }
    QVariantList yourLists() const { return cards(true); }
    QVariantList otherLists() const { return cards(false); }
    bool otherLanguagesOpen() const { return otherOpen_; }
    QString otherLanguagesHint() const;
    ViewPrompts* prompts() const { return prompts_; }

    // Reads the categories and shows the first.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectCategory(const QString& id);
    Q_INVOKABLE void toggleOtherLanguages();
    Q_INVOKABLE void importList(const QString& listId);
    // The settings changed: the split by language may too.
    Q_INVOKABLE void languagesChanged();

    QCoro::Task<void> startNow();
    QCoro::Task<void> selectCategoryNow(QString id);
    QCoro::Task<void> importListNow(QString listId);

    // The books of `list` the catalogue holds: each counted by its edition for the interface
    // language when it names one for exactly that code.
    int countOwnedBooks(const CuratedList& list) const;
    // The line a book is shown with: the title its note gives, else the note, else its ISBN.
    static QString displayTitle(const CuratedBook& book);
    // The names of the codes, joined with ", "; a code not known is shown upper-cased.
    static QString languageLabel(const QStringList& codes);
    static QString categoryIcon(const QString& icon);

signals:
    void changed();

private:
    QString text(const char* key,
                 const std::vector<std::pair<QString, QString>>& params = {}) const;
    QVariantMap card(const CuratedList& list) const;
    QVariantList cards(bool inUserLanguages) const;
    const CuratedList* findShown(const QString& id) const;
    QCoro::Task<void> loadOwned(QList<CuratedList> lists);
    void countOwned();

    Services s_;
    ViewPrompts* prompts_;
    bool loading_ = true;
    bool importing_ = false;
    bool otherOpen_ = false;
    QList<CuratedCategory> categories_;
    QString selected_;
    QList<CuratedList> lists_;
    // The keys the catalogue holds, among those asked so far; `asked_` has every key asked.
    QSet<QString> held_;
    QSet<QString> asked_;
    QSet<QString> languages_;
    // Books of each shown list the catalogue holds, by list id.
    QHash<QString, int> owned_;
    // Each selection gets a number: a late answer for an earlier one is dropped.
    int selection_ = 0;
};

} // namespace vellumora
