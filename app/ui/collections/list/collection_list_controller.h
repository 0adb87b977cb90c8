#pragma once

#include "models/collections/collection.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/collections/list/collection_cards_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class BookRefreshNotifier;
class CollectionRepository;
class SnackBarHost;
class ThemeProvider;

// The library's collections tab: every collection as a card (its stacked covers, or a coloured
// placeholder when none of its books has a stored cover), a badge counting them, creating one
// from a dialog, opening one's page, deleting one after the deletion dialog, and, while there is
// none, the invitation to create one or to browse the curated lists.
//
// Loads read every collection with its first covers in one call. One load runs at a time: a
// reload asked for meanwhile (a burst of notifications included) makes one more load after it,
// and only the latest load started applies. The first load shows the progress indicator; later
// ones keep the cards shown until their answer is in. The tab reloads after its own changes, on
// return from a collection's page, on pull and whenever the book refresh notifier fires.
class CollectionListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library page")
    // "loading", "error", "empty" or "ready".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    // "Error: " and the failure of the last load.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(vellumora::CollectionCardsModel* cards READ cards CONSTANT)
    // The create dialog is shown; a "create" is under way (the dialog stays open meanwhile).
    Q_PROPERTY(bool createOpen READ createOpen NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    // The curated lists can be browsed from the empty state.
    Q_PROPERTY(bool curatedListsAvailable READ curatedListsAvailable CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    struct Services
    {
        CollectionRepository& collections;
        const ThemeProvider& settings;
        SnackBarHost& snackBars;
        BookRefreshNotifier& notifier;
        // The catalogue changed (books went with a collection): the lists reload once and the
        // hub's copy is marked stale.
        std::function<void()> catalogueChanged;
        // Opens a location and completes with the value its page closes with.
        std::function<QCoro::Task<QVariant>(QString location, QVariant extra)> push;
        // The curated lists' page, true when it imported something; none while that page is
        // not part of the application.
        std::function<QCoro::Task<bool>()> browseCuratedLists = {};
    };

    CollectionListController(Services services, QObject* parent = nullptr);

    // The first load, and listening to the notifier from then on; later calls do nothing.
    void start();
    bool started() const { return started_; }

    QString state() const;
    QString errorText() const;
    QString countLabel() const;
    CollectionCardsModel* cards() { return &cards_; }
    bool createOpen() const { return createOpen_; }
    bool creating() const { return creating_; }
    bool curatedListsAvailable() const { return bool(s_.browseCuratedLists); }
    ViewPrompts* prompts() { return prompts_; }
    int loadsDone() const { return loadsDone_; }
    int loadsStarted() const { return generation_; }

    // Pull to refresh, the library page's refresh, a notification: a coalesced reload.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open(int row);
    // A long press on a card.
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void openCreate();
    // The dialog's "create": nothing for an empty name or while one runs; the texts as typed.
    Q_INVOKABLE void create(const QString& name, const QString& description);
    Q_INVOKABLE void cancelCreate();
    Q_INVOKABLE void browseCuratedLists();

    QCoro::Task<void> refreshNow();
    QCoro::Task<void> openNow(int row);
    QCoro::Task<void> removeNow(int row);
    QCoro::Task<void> createNow(QString name, QString description);

signals:
    void changed();
    // A collection was created or deleted here, or its page was visited: lists that group
    // books by collection read their memberships again.
    void collectionsChanged();

private:
    QString text(const char* key) const;

    Services s_;
    CollectionCardsModel cards_;
    ViewPrompts* prompts_;
    bool started_ = false;
    bool shownOnce_ = false;
    QString error_;
    bool createOpen_ = false;
    bool creating_ = false;
    bool deleting_ = false;
    // Loads: the latest started (only it applies), one running, one more asked for.
    int generation_ = 0;
    bool loading_ = false;
    bool loadAgain_ = false;
    int loadsDone_ = 0;
};

} // namespace vellumora
