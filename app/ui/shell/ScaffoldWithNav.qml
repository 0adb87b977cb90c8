import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The frame around every main page: the rail on wide windows; on narrow ones the bottom bar with
// its more sheet, or the drawer when the bottom bar is switched off. Pages that do not draw their
// own top bar get the shell's. The snack bar floats above everything.
Item {
    id: scaffold

    required property ShellController controller
    required property AppRouter router
    // The page on top; a page with `ownTopBar: true` draws its own bar, and its
    // `quickActionContext` (see QuickActionsSheet) goes to the quick actions. Its `helpPage`
    // names the help set the shell's bar offers, and `showScanAndSearch: true` adds the scan and
    // search-online buttons; a book added through them calls the context's `onBookAdded`. A
    // `pageTitle` replaces the bar's title; a page with `barOverPage: true` extends under a
    // transparent bar and learns the bar's height through its `barInset`. A page's `barActions`
    // (a component) joins the bar's actions; with a `barFlickable` the bar slides away while that
    // list scrolls down.
    property Item currentPage: null
    default property alias content: pageArea.data
    readonly property string form: controller.bottomNavEnabled, controller.formFor(width)
    readonly property bool barShown: !(currentPage && currentPage.ownTopBar === true)
    // The banners sit under the bar: a page under the bar would hide them.
    readonly property bool barOverPage: barShown && !flashBar.visible
                                        && !!currentPage && currentPage.barOverPage === true

    objectName: "scaffoldWithNav"

    RowLayout {
        anchors { fill: parent; bottomMargin: bottomBar.visible ? bottomBar.height : 0 }
        spacing: 0

        NavRail {
            visible: scaffold.form === "rail"
            Layout.fillHeight: true
            Layout.preferredWidth: 88
            controller: scaffold.controller
        }
        Rectangle {
            visible: scaffold.form === "rail"
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider.color
            Accessible.ignored: true
        }
        ColumnLayout {
            id: pageColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Item { // the bar's place, unless the page goes under it
                Layout.fillWidth: true
                Layout.preferredHeight: scaffold.barShown && !scaffold.barOverPage
                                        ? topBar.implicitHeight * topBar.shown : 0
            }
            FlashMessageBar {
                id: flashBar
                Layout.fillWidth: true
                Layout.topMargin: visible ? 8 : 0
                controller: scaffold.controller.flashBar
                keepClearOfTopInset: scaffold.form !== "rail"
            }
            Item {
                id: pageArea
                objectName: "shellPageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
            }
        }
    }

    ZorbelSliverAppBar {
        id: topBar
        x: pageColumn.x
        width: pageColumn.width
        height: implicitHeight
        z: 1
        visible: scaffold.barShown && shown > 0
        flickable: scaffold.currentPage && scaffold.currentPage.barFlickable
                   ? scaffold.currentPage.barFlickable : null
        transparent: scaffold.barOverPage
        controller: scaffold.controller
        router: scaffold.router
        windowWidth: scaffold.width
        title: scaffold.currentPage && typeof scaffold.currentPage.pageTitle === "string"
               ? scaffold.currentPage.pageTitle
               : Texts.tr(scaffold.controller.pageTitleKey, Texts.language)
        helpPage: scaffold.currentPage && scaffold.currentPage.helpPage
                  ? scaffold.currentPage.helpPage : ""
        showScanAndSearch: !!scaffold.currentPage
                           && scaffold.currentPage.showScanAndSearch === true

        Loader {
            active: !!scaffold.currentPage && !!scaffold.currentPage.barActions
            sourceComponent: active ? scaffold.currentPage.barActions : null
        }
    }
    Binding {
        target: scaffold.currentPage
        property: "barInset"
        value: topBar.implicitHeight
        when: scaffold.barOverPage
    }

    BottomNavBar {
        id: bottomBar
        visible: scaffold.form === "bottom"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        controller: scaffold.controller
        onMoreRequested: moreSheet.open()
    }

    MoreSheet {
        id: moreSheet
        controller: scaffold.controller
    }

    AppDrawer {
        id: drawer
        controller: scaffold.controller
        interactive: scaffold.form === "drawer"
        Connections {
            target: scaffold.controller
            function onDrawerRequested() { drawer.open() }
        }
    }

    Connections {
        target: scaffold.controller
        function onBookAdded() {
            const context = scaffold.currentPage ? scaffold.currentPage.quickActionContext : null
            if (context && typeof context.onBookAdded === "function")
                context.onBookAdded()
        }
    }

    // Opened from any top bar, the shell's or a page's own.
    QuickActionsSheet {
        id: quickSheet
        controller: scaffold.controller.quickActions
        Connections {
            target: scaffold.controller
            function onQuickActionsOpened() {
                quickSheet.openWith(scaffold.currentPage ? scaffold.currentPage.quickActionContext
                                                         : undefined)
            }
        }
    }

    AppSnackBar {
        host: scaffold.controller.snackBars
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom
                  bottomMargin: (bottomBar.visible ? bottomBar.height : 0) + 16 }
        z: 10
    }
}
