import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The frame around every main page: the rail on wide windows; on narrow ones the bottom bar with
// its more sheet, or the drawer when the bottom bar is switched off. Pages that do not draw their
// own top bar get the shell's. The snack bar floats above everything. The parts a layout does not
// show, and the sheets until they are first asked for, are not built: opening the window then
// creates only what it paints.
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
    readonly property real bottomInset: bottomBar.item && bottomBar.visible ? bottomBar.item.height
                                                                             : 0
    // Once built, a part stays: a window resized back and forth does not rebuild it.
    property bool drawerNeeded: false

    objectName: "scaffoldWithNav"

    RowLayout {
        anchors { fill: parent; bottomMargin: scaffold.bottomInset }
        spacing: 0

        Loader {
            visible: scaffold.form === "rail"
            active: scaffold.form === "rail" || item !== null
            Layout.fillHeight: true
            Layout.preferredWidth: 88
            sourceComponent: NavRail { controller: scaffold.controller }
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
                // Above a page that draws its own bar (a form, a book), the banners would take
                // that bar's place at the top of the window: they wait for a page under the
                // shell's bar.
                allowed: scaffold.barShown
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

        menuActions: scaffold.currentPage && scaffold.currentPage.barMenuActions
                     ? scaffold.currentPage.barMenuActions : []
        Loader {
            // A narrow bar takes a page's actions as menu entries where the page has them.
            active: !!scaffold.currentPage && !!scaffold.currentPage.barActions
                    && !(topBar.compact && topBar.menuActions.length > 0)
            // An unloaded loader keeps the size of what it held: hidden, it takes no room.
            visible: active
            sourceComponent: active ? scaffold.currentPage.barActions : null
        }
    }
    Binding {
        // Only a page under the bar has the property: the page that replaces it may be looked at
        // before `when` is, so the target itself goes with it.
        target: scaffold.barOverPage ? scaffold.currentPage : null
        property: "barInset"
        value: topBar.implicitHeight
        when: scaffold.barOverPage
    }

    Loader {
        id: bottomBar
        visible: scaffold.form === "bottom"
        active: scaffold.form === "bottom" || item !== null
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        sourceComponent: BottomNavBar {
            controller: scaffold.controller
            onMoreRequested: {
                moreSheet.active = true
                moreSheet.item.open()
            }
        }
    }

    Loader {
        id: moreSheet
        active: false
        sourceComponent: MoreSheet {
            parent: scaffold.Overlay.overlay
            controller: scaffold.controller
        }
    }

    // The drawer exists whenever its layout shows, so that a swipe from the edge opens it.
    Loader {
        id: drawer
        active: scaffold.drawerNeeded || scaffold.form === "drawer" || item !== null
        sourceComponent: AppDrawer {
            parent: scaffold.Overlay.overlay
            controller: scaffold.controller
            interactive: scaffold.form === "drawer"
        }
    }
    Connections {
        target: scaffold.controller
        function onDrawerRequested() {
            scaffold.drawerNeeded = true
            drawer.item.open()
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
    Loader {
        id: quickSheet
        active: false
        sourceComponent: QuickActionsSheet {
            parent: scaffold.Overlay.overlay
            controller: scaffold.controller.quickActions
        }
    }
    Connections {
        target: scaffold.controller
        function onQuickActionsOpened() {
            quickSheet.active = true
            quickSheet.item.openWith(scaffold.currentPage ? scaffold.currentPage.quickActionContext
                                                          : undefined)
        }
    }

    // The quick actions' shelf dialogs, also asked for by the pages' own tiles.
    Loader {
        id: createShelf
        active: false
        sourceComponent: CreateShelfDialog {
            parent: scaffold.Overlay.overlay
            controller: scaffold.controller.quickActions
        }
    }
    Loader {
        id: shelfPicker
        active: false
        sourceComponent: ShelfPickerDialog {
            parent: scaffold.Overlay.overlay
            controller: scaffold.controller.quickActions
        }
    }
    Connections {
        target: scaffold.controller ? scaffold.controller.quickActions : null
        function onCreateShelfRequested() {
            createShelf.active = true
            createShelf.item.open()
        }
        function onInventoryPickerRequested() {
            shelfPicker.active = true
            shelfPicker.item.open()
        }
        function onShelfDialogClosed() {
            if (createShelf.item)
                createShelf.item.close()
            if (shelfPicker.item)
                shelfPicker.item.close()
        }
    }

    AppSnackBar {
        host: scaffold.controller.snackBars
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom
                  bottomMargin: scaffold.bottomInset + 16 }
        z: 10
    }
}
