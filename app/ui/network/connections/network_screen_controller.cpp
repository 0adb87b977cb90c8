/*
 * Runs the network page: it keeps the current tab, starts or reloads the controller behind it, and
 * opens the screens reached from the page. Navigation goes through callbacks in deps_, and the
 * coroutines wait for a screen's result to decide whether the network list must be loaded again.
 * One signal, changed, serves the tab, the tab list, the request count and the help page, so a
 * change in the hub directory refreshes them together. Coroutines that go on after a wait hold a
 * QPointer to the controller, as it may be destroyed in the meantime.
 */
#include "ui/network/connections/network_screen_controller.h"

#include "providers/hub_directory_provider.h"
#include "ui/catalogue/view_prompts.h"
#include "utils/async/detached.h"

namespace vellumora {

NetworkScreenController::NetworkScreenController(Deps deps, MyNetworkController* myNetwork,
                                                 int initialTab, QObject* parent,
                                                 DiscoverController* discover)
    : QObject(parent), deps_(std::move(deps)), directory_(&deps_.directory), myNetwork_(myNetwork),
      discover_(discover), prompts_(new ViewPrompts(this))
{
    // As a QObject parent, this controller now deletes both sub-controllers with itself.
    myNetwork_->setParent(this);
    if (discover_)
        discover_->setParent(this);
    else
        deps_.discoverAvailable = false;
    // Without a discover tab the only valid index is 0, so an initialTab of 1 is clamped to 0, as
    // is -3.
    const int last = deps_.discoverAvailable ? 1 : 0;
    currentTab_ = std::clamp(initialTab, 0, last);
    connect(&deps_.directory, &HubDirectoryProvider::changed, this,
            &NetworkScreenController::changed);
    connect(myNetwork_, &MyNetworkController::addConnectionRequested, this,
            &NetworkScreenController::addConnection);
    // Goes through selectTab, so the request is ignored when there is no discover tab.
    connect(myNetwork_, &MyNetworkController::discoverRequested, this, [this] { selectTab(1); });
}

QVariantList NetworkScreenController::tabs() const
{
    const auto text = [this](const char* key) {
        const QString k = QString::fromLatin1(key);
        // With no translator the key itself is shown.
        return deps_.translate ? deps_.translate(k) : k;
    };
    QVariantList tabs{QVariantMap{{QStringLiteral("title"), text("network_tab_my_network")},
                                  {QStringLiteral("badge"), followRequestCount()},
                                  {QStringLiteral("objectName"), QStringLiteral("tabMyNetwork")}}};
    // A tab's place in this list is its index in selectTab and currentTab_, so discover must stay
    // second.
    if (deps_.discoverAvailable)
        tabs.append(QVariantMap{{QStringLiteral("title"), text("network_tab_discover")},
                                {QStringLiteral("badge"), 0},
                                {QStringLiteral("objectName"), QStringLiteral("tabDiscover")}});
    return tabs;
}

int NetworkScreenController::followRequestCount() const
{
    // directory_ is a QPointer and turns null if the provider is destroyed first; the count then
    // falls to 0.
    return directory_ ? int(directory_->pendingRequests().size()) : 0;
}

QString NetworkScreenController::helpPage() const
{
    return currentTab_ == 1 ? QStringLiteral("discover") : QStringLiteral("network");
}

void NetworkScreenController::open()
{
    if (currentTab_ == 0)
        myNetwork_->start();
    else if (discover_)
        discover_->open();
}

void NetworkScreenController::selectTab(int index)
{
    const int last = deps_.discoverAvailable ? 1 : 0;
    if (index < 0 || index > last || index == currentTab_)
        return;
    // Set before the signal, so that bindings reading currentTab, tabs or helpPage see the new
    // tab.
    currentTab_ = index;
    emit changed();
    if (index == 0) {
        // A tab made on its first showing loads then; one shown before reloads.
        if (myNetwork_->lastRefresh())
            myNetwork_->reload();
        else
            myNetwork_->start();
    } else if (discover_) {
        discover_->open();
    }
}

void NetworkScreenController::addConnection()
{
    runDetached(showAddConnectionSheet());
}

void NetworkScreenController::findLibrary()
{
    runDetached(openLibrarySearch());
}

QCoro::Task<void> NetworkScreenController::openLibrarySearch()
{
    if (!deps_.push)
        co_return;
    QPointer self(this);
    const QVariant noExtra;
    const QVariant result = co_await deps_.push(QStringLiteral("/peers/search"), noExtra);
    // The type is checked as well as the value, because toBool would also turn a number such as 1
    // into true. Only a real boolean true reloads the list.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await myNetwork_->loadAll();
}

void NetworkScreenController::searchNetworkBooks()
{
    // The screen's result is dropped, so closing the book search reloads nothing.
    if (deps_.push)
        runDetached(deps_.push(QStringLiteral("/network-search"), QVariant()));
}

QCoro::Task<void> NetworkScreenController::showAddConnectionSheet()
{
    QPointer self(this);
    const auto chosen = co_await prompts_->ask(QStringLiteral("addConnection"));
    // The sheet may be answered after the page is gone, or with no choice at all; both end here.
    if (!self || !chosen)
        co_return;
    co_await runConnectionAction(chosen->toString());
}

QCoro::Task<void> NetworkScreenController::runConnectionAction(QString action)
{
    QPointer self(this);
    if (action == QLatin1String("share_invite_link")) {
        if (deps_.shareInvite)
            deps_.shareInvite();
        co_return;
    }
    if (action == QLatin1String("show_my_code")) {
        if (deps_.pushPage)
            runDetached(deps_.pushPage(QStringLiteral("ShowMyCodeScreen"), {}));
        co_return;
    }
    QString location;
    if (action == QLatin1String("enter_manually"))
        location = QStringLiteral("/contacts/add");
    else if (action == QLatin1String("scan_qr_code"))
        location = QStringLiteral("/scan-qr");
    // An action that matches none of the known names leaves location empty and does nothing.
    if (location.isEmpty() || !deps_.push)
        co_return;
    // Only a screen that saved something (it closes with true) changes the list.
    const QVariant noExtra;
    const QVariant result = co_await deps_.push(location, noExtra);
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await myNetwork_->loadAll();
}

} // namespace vellumora
