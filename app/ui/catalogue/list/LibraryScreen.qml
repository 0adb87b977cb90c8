import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The library page: the tab row (or the search row) pinned on top, the books, shelves and
// collections tabs below it, and the scan and add buttons over the books.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property LibraryController controller:
        page ? page.controller as LibraryController : null

    // What the quick-actions sheet offers on this page: the shelf shown, the page's own row of
    // three configurable tiles, and the lists' reload after a book or a shelf was added.
    readonly property var quickActionContext: controller === null ? ({}) : ({
        shelfId: controller.currentTab === 1 ? controller.shelfTag : "",
        shelfName: controller.currentTab === 1 ? controller.shelfTag : "",
        contextActions: controller.currentTab <= 1 ? libraryActions
                        : controller.currentTab === 2 ? collectionActions : null,
        onBookAdded: function() { screen.controller.refreshBookLists() },
        onShelfCreated: function() { screen.controller.refreshBookLists() }
    })

    objectName: "libraryScreen"
    background: PageGradient {}
    // The shell's top bar offers the library's help.
    readonly property string helpPage: "library"


    Component {
        id: libraryActions
        RowLayout {
            id: tiles
            property QuickActionsController controller: null
            readonly property string prefix: screen.controller && screen.controller.currentTab === 1
                                             ? "library_shelves" : "library_books"
            readonly property var slots: [
                { id: "batch_scan", allowed: ["batch_scan", "share_library", "manage_shelves",
                                              "inventory", "create_shelf", "import_csv"] },
                { id: "create_shelf", allowed: ["create_shelf", "batch_scan", "manage_shelves",
                                                "inventory", "share_library", "import_csv"] },
                { id: "manage_shelves", allowed: ["manage_shelves", "batch_scan", "share_library",
                                                  "inventory", "create_shelf", "import_csv"] }
            ]
            function run(id) {
                tiles.controller.runCommon(id, function() { screen.controller.refreshBookLists() })
            }
            spacing: 12
            visible: controller !== null
            Repeater {
                model: tiles.controller ? 3 : 0
                delegate: ConfigurableActionCard {
                    required property int index
                    objectName: "libraryActionTile" + (index + 1)
                    Layout.fillWidth: true
                    Layout.preferredHeight: 96
                    actions: tiles.controller
                    prefKey: tiles.prefix + "_slot_" + (index + 1)
                    defaultActionId: tiles.slots[index].id
                    allowedActionIds: tiles.slots[index].allowed
                    handlers: ({
                        batch_scan: () => tiles.run("batch_scan"),
                        share_library: () => tiles.run("share_library"),
                        manage_shelves: () => tiles.run("manage_shelves"),
                        inventory: () => tiles.run("inventory"),
                        create_shelf: () => tiles.run("create_shelf"),
                        import_csv: () => tiles.run("import_csv")
                    })
                }
            }
        }
    }

    // The collections tab's row: the curated lists and importing a shared list.
    Component {
        id: collectionActions
        RowLayout {
            id: collectionTiles
            property QuickActionsController controller: null
            spacing: 12
            visible: controller !== null
            QuickActionCard {
                objectName: "discoverTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 96
                iconName: "auto_awesome"
                color: "#8E24AA"
                label: Texts.tr("discover", Texts.language)
                onClicked: collectionTiles.controller.runCommon(
                               "discover", function() { screen.controller.refreshBookLists() })
            }
            QuickActionCard {
                objectName: "importListTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 96
                iconName: "file_open"
                color: "#2196F3"
                label: Texts.tr("import_list", Texts.language)
                onClicked: collectionTiles.controller.runCommon(
                               "import_list", function() { screen.controller.refreshBookLists() })
            }
        }
    }

    StickyTabsHeader {
        id: header
        objectName: "libraryTabs"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: screen.controller !== null
        tabs: screen.controller ? screen.controller.tabs : []
        currentIndex: screen.controller ? screen.controller.currentTab : 0
        isSearching: screen.controller ? screen.controller.isSearchOpen : false
        onOpenSearch: function() { screen.controller.openSearch() }
        onCloseSearch: function() { screen.controller.closeSearch() }
        onSearchChanged: function(text) { screen.controller.editSearch(text) }
        onTabTapped: index => screen.controller.tapTab(index)
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: screen.controller !== null
        currentIndex: screen.controller ? screen.controller.currentTab : 0

        Loader { // built over several frames: the tab row shows first
            active: screen.controller !== null
            asynchronous: true
            sourceComponent: BookListScreen {
                objectName: "booksTabList"
                controller: screen.controller.booksList
                bottomClearance: addBookButton.clearance
                bottomBand: addBookButton.band
            }
        }
        // The other tabs are built the first time they are shown and kept: the page opens on the
        // books. The latch is a binding of its own, never a handler of `active` writing what
        // `active` reads.
        Loader {
            id: secondTab
            property bool shown: false
            Binding on shown {
                value: true
                when: screen.controller !== null && secondTab.StackLayout.isCurrentItem
                restoreMode: Binding.RestoreNone
            }
            active: screen.controller !== null && shown
            sourceComponent: !screen.controller ? notReady
                             : screen.controller.shelfList ? shelfBooks
                             : screen.controller.shelvesTab ? shelvesTab : notReady
        }
        Loader {
            id: thirdTab
            property bool shown: false
            Binding on shown {
                value: true
                when: screen.controller !== null && screen.controller.tabs.length > 2
                      && thirdTab.StackLayout.isCurrentItem
                restoreMode: Binding.RestoreNone
            }
            active: screen.controller !== null && screen.controller.tabs.length > 2 && shown
            sourceComponent: screen.controller && screen.controller.collectionsTab ? collectionsTab
                                                                                  : notReady
        }
    }

    Component {
        id: shelfBooks
        BookListScreen {
            objectName: "shelfTabList"
            controller: screen.controller.shelfList
            bottomClearance: addBookButton.clearance
            bottomBand: addBookButton.band
        }
    }
    Component {
        id: shelvesTab
        ShelvesScreen {
            controller: screen.controller.shelvesTab
        }
    }
    Component {
        id: collectionsTab
        CollectionListScreen {
            controller: screen.controller.collectionsTab
        }
    }
    Component {
        id: notReady
        Item {
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 12
                MaterialIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "construction"
                    size: 48
                    color: Theme.fade(Theme.onSurface, 0.4)
                }
                PlainLabel {
                    objectName: "libraryTabNotReady"
                    Layout.fillWidth: true
                    text: Texts.tr("library_tab_not_ready", Texts.language)
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurfaceVariant
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    Column { // the scan and add buttons
        id: floatingButtons
        anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
        spacing: 8
        visible: screen.controller ? screen.controller.showsFloatingButtons : false
        FloatingActionButton {
            objectName: "scanBookButton"
            small: true
            secondary: true
            iconName: "qr_code_scanner"
            name: Texts.tr("help_cta_scan", Texts.language)
            onClicked: screen.controller.scanBook()
        }
        FloatingActionButton {
            id: addBookButton
            objectName: "addBookButton"
            stack: floatingButtons // the book lists keep the room of both buttons
            small: true
            name: Texts.tr("add_book_button", Texts.language)
            onClicked: screen.controller.addBook()
        }
    }
}
