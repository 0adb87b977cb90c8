import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Copying a library between two installations: the share tab on the installation that has the
// library, the join tab on the one that takes a copy of it.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property LinkDeviceController controller:
        page ? page.controller as LinkDeviceController : null
    readonly property bool ownTopBar: true

    objectName: "linkDeviceScreen"
    background: PageGradient {}

    // The controller arrives with the page, which may be set after the view is complete.
    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    header: Column {
        DevicePageBar {
            width: parent.width
            title: Texts.tr("link_device_title", Texts.language)
            onBack: screen.controller.back()
        }
        StickyTabsHeader {
            objectName: "linkDeviceTabs"
            width: parent.width
            tabs: [Texts.tr("link_device_tab_source", Texts.language),
                   Texts.tr("link_device_tab_target", Texts.language)]
            currentIndex: screen.controller ? screen.controller.tab : 0
            onTabTapped: index => screen.controller.tab = index
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.controller !== null
        sourceComponent: StackLayout {
            currentIndex: screen.controller.tab
            LinkDeviceShareView {
                objectName: "linkDeviceShare"
                controller: screen.controller
            }
            LinkDeviceJoinView {
                objectName: "linkDeviceJoin"
                controller: screen.controller
            }
        }
    }
}
