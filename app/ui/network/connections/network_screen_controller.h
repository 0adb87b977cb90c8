#pragma once

#include "ui/network/connections/my_network_controller.h"
#include "ui/network/discover/discover_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class HubDirectoryProvider;
class ViewPrompts;

// The network page: its tabs (my network, and discover once that view exists), the count of
// hub follow requests on the first tab, the help that follows the tab, the add-connection
// sheet (a contact by hand, a scanned invite code, this library's own code, a shared link), and
// the two searches of the page's bar: a library by its name, a book across the connected
// libraries.
class NetworkScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(vellumora::MyNetworkController* myNetwork READ myNetwork CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(int followRequestCount READ followRequestCount NOTIFY changed)
    Q_PROPERTY(QString helpPage READ helpPage NOTIFY changed)
    Q_PROPERTY(bool discoverAvailable READ discoverAvailable CONSTANT)
    Q_PROPERTY(vellumora::DiscoverController* discover READ discover CONSTANT)

public:
    using Push = std::function<QCoro::Task<QVariant>(QString location, QVariant extra)>;
    using PushPage = std::function<QCoro::Task<QVariant>(QString screen, QVariantMap args)>;

    struct Deps
    {
        HubDirectoryProvider& directory;
        Push push;
        PushPage pushPage;
        std::function<void()> shareInvite;
        std::function<QString(const QString& key)> translate;
        bool discoverAvailable = false;
    };

    // Takes `myNetwork` and `discover` over (the discover tab exists only with its controller);
    // `initialTab` is clamped to the tabs there are.
    NetworkScreenController(Deps deps, MyNetworkController* myNetwork, int initialTab,
                            QObject* parent = nullptr, DiscoverController* discover = nullptr);

    MyNetworkController* myNetwork() const { return myNetwork_; }
    ViewPrompts* prompts() const { return prompts_; }
    int currentTab() const { return currentTab_; }
    QVariantList tabs() const;
    int followRequestCount() const;
    QString helpPage() const;
    bool discoverAvailable() const { return deps_.discoverAvailable; }
    DiscoverController* discover() const { return discover_; }

    // The page is shown.
    Q_INVOKABLE void open();
    // Coming back to my network reloads it; moving to discover reloads nothing.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void addConnection();
    // The bar's searches. A library asked to connect from its search reloads my network.
    Q_INVOKABLE void findLibrary();
    Q_INVOKABLE void searchNetworkBooks();
    QCoro::Task<void> showAddConnectionSheet();
    // One entry of the sheet: "enter_manually", "scan_qr_code", "show_my_code",
    // "share_invite_link".
    QCoro::Task<void> runConnectionAction(QString action);
    QCoro::Task<void> openLibrarySearch();

signals:
    void changed();

private:
    Deps deps_;
    QPointer<HubDirectoryProvider> directory_;
    MyNetworkController* myNetwork_;
    DiscoverController* discover_ = nullptr;
    ViewPrompts* prompts_;
    int currentTab_ = 0;
};

} // namespace vellumora
