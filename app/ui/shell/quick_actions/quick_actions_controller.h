#pragma once

#include "models/books/tag.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class AppRouter;
class PreferenceStore;
class SnackBarHost;
class TagRepository;
class ThemeProvider;

// The quick actions sheet: its search, the add, scan and search-online buttons, the handlers of
// every action that tiles and rows run (each closes the sheet first), the configurable tiles'
// stored choices, and the two shelf dialogs (create a shelf, pick a shelf for an inventory).
// The sheet's page hands its shelf or collection with setContext(); a flow that may have added
// a book or made a shelf says so with bookAdded() / shelfCreated().
class QuickActionsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shell")
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    // A search of two characters or more that found no action and no screen.
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY resultsChanged)
    Q_PROPERTY(QString addButtonText READ addButtonText NOTIFY contextChanged)
    Q_PROPERTY(bool shelvesLoading READ shelvesLoading NOTIFY shelvesChanged)
    Q_PROPERTY(QVariantList shelves READ shelves NOTIFY shelvesChanged)
    Q_PROPERTY(QStringList shelfPaths READ shelfPaths NOTIFY shelvesChanged)
    Q_PROPERTY(bool parentChoiceShown READ parentChoiceShown NOTIFY shelvesChanged)

public:
    using Callback = std::function<void()>;
    static constexpr int kMaxResults = 4;
    static constexpr int kMaxScreens = 3;
    static constexpr int kMinQueryLength = 2;
    static constexpr const char* kCustomSlotKey = "quick_action_custom_slot";

    // `hierarchicalTags` tells whether shelves may have a parent (read when a dialog opens);
    // `openInviteShare` shows the invite share sheet.
    QuickActionsController(AppRouter& router, TagRepository& tags, PreferenceStore& prefs,
                           SnackBarHost& snackBars, const ThemeProvider& settings,
                           std::function<bool()> hierarchicalTags,
                           std::function<void()> openInviteShare, QObject* parent = nullptr);

    // The ids the search bar may offer, in registry order (inventory and create_shelf are not).
    static const QStringList& offeredBySearch();
    // The page an action opens; empty for those that open none of their own (the shelf
    // dialogs, the invite sheet).
    static QString routeOf(const QString& id);
    // What the search bar shows for `text`: nothing under two characters, else up to four
    // offered matches in registry order.
    static QStringList resultIdsFor(const QString& text);
    // What the sheet's search shows for `text`: up to four actions and then up to three
    // screens of the modules that are on, each found by its keywords or by its label in the
    // interface language; nothing under two characters.
    QStringList matchingIds(const QString& text) const;

    // The page's shelf and collection: {shelfId, shelfName, collectionId, collectionName};
    // absent or empty values count as none.
    Q_INVOKABLE void setContext(const QVariantMap& context);
    Q_INVOKABLE void searchChanged(const QString& text);
    // A search result was chosen / the field was submitted.
    Q_INVOKABLE void runFound(const QString& id);
    Q_INVOKABLE void submitSearch(const QString& text);
    // For the page's own tiles: the sheet closes before their action runs.
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void addBook();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void searchOnline();
    // The sheet's third tile's handlers.
    Q_INVOKABLE void runSlot(const QString& id);
    // The shared handlers: `onDone` (a function, may be undefined) runs when the opened page
    // closes, the inventory committed books or a shelf was created.
    Q_INVOKABLE void runCommon(const QString& id, const QJSValue& onDone = {});
    void runCommon(const QString& id, Callback onDone);

    // The definition of an action for tiles and pickers; empty for an unknown id.
    Q_INVOKABLE QVariantMap action(const QString& id) const;
    Q_INVOKABLE QVariantList actions(const QStringList& ids) const;
    // A configurable tile's stored choice when it is one of `allowed`, else `fallback`.
    Q_INVOKABLE QString storedChoice(const QString& prefKey, const QString& fallback,
                                     const QStringList& allowed) const;
    Q_INVOKABLE void storeChoice(const QString& prefKey, const QString& id);

    // The shelf dialogs. Opening one loads the shelves; the view shows the dialog on the signal.
    void openCreateShelf(Callback onCreated);
    void openInventoryPicker(Callback onDone);
    // An error text for the name field, "" when it may be created.
    Q_INVOKABLE QString shelfNameError(const QString& name) const;
    // The dialog's create button: false (nothing done) when the name is not valid; otherwise
    // the sheet closes and the shelf is created. `parentId` 0 means none.
    Q_INVOKABLE bool createShelf(const QString& name, qint64 parentId);
    // The picker's choice, by index into `shelves`.
    Q_INVOKABLE void inventoryShelfChosen(int index);

    QCoro::Task<void> createShelfNow(QString name, std::optional<std::int64_t> parentId);
    QCoro::Task<void> inventoryWith(Tag shelf);

    QVariantList results() const { return results_; }
    bool nothingFound() const { return query_.size() >= kMinQueryLength && results_.isEmpty(); }
    QString addButtonText() const;
    bool shelvesLoading() const { return shelvesLoading_; }
    QVariantList shelves() const;
    // Each shelf's full path, in the order of `shelves`.
    QStringList shelfPaths() const;
    bool parentChoiceShown() const;

signals:
    void resultsChanged();
    void contextChanged();
    void shelvesChanged();
    // The sheet closes (every action closes it before it goes anywhere).
    void closeRequested();
    void createShelfRequested();
    void inventoryPickerRequested();
    // The dialogs close.
    void shelfDialogClosed();
    void bookAdded();
    void shelfCreated();

private:
    QString text(const char* key) const;
    QCoro::Task<void> loadShelves();
    // The add form (after a scan, with its ISBN), then the page of the book it made.
    QCoro::Task<void> scanThenAdd(QVariantMap extra);
    static QCoro::Task<void> addThenOpen(QPointer<AppRouter> router, QVariant extra);
    QCoro::Task<void> pushThen(QString location, QVariant extra, Callback then);
    // Opens a page that is no route; `then` runs when it closes with true.
    QCoro::Task<void> pushPageThen(QString screen, Callback then);
    void go(QString location, QVariant extra = {}, Callback then = {});
    QVariantMap contextExtra() const;

    QPointer<AppRouter> router_;
    TagRepository& tags_;
    PreferenceStore& prefs_;
    QPointer<SnackBarHost> snackBars_;
    const ThemeProvider& settings_;
    std::function<bool()> hierarchicalTags_;
    std::function<void()> openInviteShare_;
    QVariantList results_;
    QString query_;
    QString shelfId_, shelfName_, collectionId_, collectionName_;
    bool shelvesLoading_ = false;
    QList<Tag> shelves_;
    int loadSerial_ = 0;
    Callback dialogCallback_;
};

} // namespace vellumora
