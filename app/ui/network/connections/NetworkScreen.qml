import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The network page: the tab row under the shell's bar (my network, with the number of follow
// requests waiting), the tab, and the add button floating bottom right. The shell's bar carries
// the page's two searches (a library by its name, a book in the connected libraries), in its
// menu on a narrow window.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property NetworkScreenController controller:
        page ? page.controller as NetworkScreenController : null
    // The shell's top bar offers the help of the tab shown.
    readonly property string helpPage: controller ? controller.helpPage : "network"
    // The help of a tab this build does not show yet.
    readonly property var helpPagesToCome: controller && !controller.discoverAvailable
                                           ? ["discover"] : []

    readonly property Component barActions: controller ? searchActions : null
    readonly property var barMenuActions: controller
        ? [{name: "networkFindLibraryEntry", glyph: "person_search",
            text: Texts.tr("network_find_library", Texts.language),
            run: () => screen.controller.findLibrary()},
           {name: "networkSearchBooksEntry", glyph: "manage_search",
            text: Texts.tr("network_find_book", Texts.language),
            run: () => screen.controller.searchNetworkBooks()}]
        : []

    objectName: "networkScreen"
    background: PageGradient {}
    onControllerChanged: if (controller) controller.open()
    Component.onCompleted: if (controller) controller.open()

    Component {
        id: searchActions
        Row {
            ToolButton {
                objectName: "networkFindLibrary"
                PlainToolTip { text: Texts.tr("network_find_library", Texts.language) }
                Accessible.name: Texts.tr("network_find_library", Texts.language)
                contentItem: MaterialIcon { name: "person_search"; color: "white" }
                onClicked: screen.controller.findLibrary()
            }
            ToolButton {
                objectName: "networkSearchBooks"
                PlainToolTip { text: Texts.tr("network_find_book", Texts.language) }
                Accessible.name: Texts.tr("network_find_book", Texts.language)
                contentItem: MaterialIcon { name: "manage_search"; color: "white" }
                onClicked: screen.controller.searchNetworkBooks()
            }
        }
    }

    HeaderGradient {
        id: tabRow
        objectName: "networkTabs"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 44
        visible: screen.controller !== null

        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: screen.controller ? screen.controller.tabs : []
                delegate: AbstractButton {
                    id: tab
                    required property int index
                    required property var modelData
                    readonly property bool current: index === screen.controller.currentTab
                    objectName: modelData.objectName
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData.title
                    onClicked: screen.controller.selectTab(index)
                    contentItem: Item {
                        RowLayout {
                            anchors.centerIn: parent
                            spacing: 8
                            PlainLabel {
                                text: tab.modelData.title
                                font: Theme.text.titleSmall.font
                                color: tab.current ? "white" : Qt.rgba(1, 1, 1, 0.7)
                                // Tabs under the top bar: white for the current one, white at 70 %
                                // for the others.
                                property bool colorsByDesign: true
                            }
                            CountBadge {
                                objectName: "followRequestsBadge"
                                text: tab.modelData.badge > 0 ? Texts.count(tab.modelData.badge, Texts.language) : ""
                            }
                        }
                    }
                    Rectangle {
                        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                        width: Math.min(parent.width, 160)
                        height: 3
                        radius: 1.5
                        visible: tab.current
                        color: "white"
                    }
                }
            }
        }
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: tabRow.bottom; bottom: parent.bottom
                  bottomMargin: fab.band }
        visible: screen.controller !== null
        currentIndex: screen.controller ? screen.controller.currentTab : 0

        MyNetworkView {
            controller: screen.controller ? screen.controller.myNetwork : null
            bottomClearance: fab.clearance
        }
        DiscoverView {
            controller: screen.controller ? screen.controller.discover : null
            bottomClearance: fab.clearance
        }
    }

    FloatingActionButton {
        id: fab
        objectName: "networkAddFab"
        anchors { right: parent.right; bottom: parent.bottom }
        visible: screen.controller !== null
        name: Texts.tr("add_connection_title", Texts.language)
        onClicked: screen.controller.addConnection()
    }

    NetworkPrompts {
        source: screen.controller ? screen.controller.prompts : null
    }
}
