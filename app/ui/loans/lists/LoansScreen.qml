import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The loans page: the requests, lent and borrowed tabs the module switches allow under the
// pinned tab row, or, when they allow none, a page that leads to the settings. The shell's bar
// carries the refresh button and slides away while a list scrolls down.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property LoansController controller:
        page ? page.controller as LoansController : null
    readonly property bool ready: controller !== null
    readonly property Component barActions: ready && !controller.disabled ? refreshAction : null
    // The same action in the overflow menu of a narrow bar, which keeps its room for the title.
    readonly property var barMenuActions: ready && !controller.disabled
        ? [{name: "loansRefreshEntry", glyph: "refresh",
            text: Texts.tr("action_refresh", Texts.language),
            run: () => screen.controller.refresh()}]
        : []
    property Flickable barFlickable: null

    objectName: "loansScreen"
    background: PageGradient {}

    Component {
        id: refreshAction
        ToolButton {
            objectName: "loansRefresh"
            PlainToolTip { text: Texts.tr("action_refresh", Texts.language) }
            Accessible.name: Texts.tr("action_refresh", Texts.language)
            contentItem: MaterialIcon { name: "refresh"; color: "white" }
            onClicked: screen.controller.refresh()
        }
    }

    LoansDisabledView {
        anchors.fill: parent
        visible: screen.ready && screen.controller.disabled
        onOpenSettings: screen.controller.openSettings()
    }

    StickyTabsHeader {
        id: header
        objectName: "loansTabs"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: screen.ready && !screen.controller.disabled
        tabs: screen.ready ? screen.controller.tabLabels : []
        currentIndex: screen.ready ? screen.controller.currentIndex : 0
        onTabTapped: index => screen.controller.selectTab(index)
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: screen.ready && !screen.controller.disabled

        // The first load shows a spinner; later ones keep the lists under a thin bar.
        BusyIndicator {
            objectName: "loansLoading"
            anchors.centerIn: parent
            running: visible
            visible: screen.ready && screen.controller.isLoading && !screen.controller.hasLoaded
        }
        ProgressBar {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            z: 2
            indeterminate: true
            visible: screen.ready && screen.controller.isLoading && screen.controller.hasLoaded
        }

        StackLayout {
            anchors.fill: parent
            visible: screen.ready && screen.controller.hasLoaded
            currentIndex: screen.ready ? screen.controller.currentIndex : 0

            Repeater {
                model: screen.ready ? screen.controller.tabKeys : []
                delegate: Loader {
                    id: tabLoader
                    required property string modelData
                    required property int index
                    readonly property bool current: screen.ready
                                                    && screen.controller.currentIndex === index
                    property bool shown: false
                    onCurrentChanged: {
                        if (current)
                            shown = true
                        if (current && item)
                            screen.barFlickable = item.list
                    }
                    Component.onCompleted: shown = current
                    // Made once the first fetch is in (so a list starts on its filters) and the
                    // tab is first shown.
                    active: screen.controller.hasLoaded && (current || shown)
                    sourceComponent: modelData === "requests" ? requestsTab
                                     : modelData === "lent" ? lentTab : borrowedTab
                    onLoaded: if (current) screen.barFlickable = item.list
                }
            }
        }
    }

    Component {
        id: requestsTab
        RequestsTab { controller: screen.controller }
    }
    Component {
        id: lentTab
        LentTab { controller: screen.controller }
    }
    Component {
        id: borrowedTab
        BorrowedTab { controller: screen.controller }
    }

    LoansPrompts {
        controller: screen.controller
    }
}
