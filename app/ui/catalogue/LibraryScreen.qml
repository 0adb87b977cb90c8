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

    objectName: "libraryScreen"
    background: PageGradient {}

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

        Loader {
            active: screen.controller !== null
            sourceComponent: BookListScreen {
                objectName: "booksTabList"
                controller: screen.controller.booksList
            }
        }
        Loader {
            active: screen.controller !== null
            sourceComponent: screen.controller && screen.controller.shelfList ? shelfBooks : notReady
        }
        Loader {
            active: screen.controller !== null && screen.controller.tabs.length > 2
            sourceComponent: notReady
        }
    }

    Component {
        id: shelfBooks
        BookListScreen {
            objectName: "shelfTabList"
            controller: screen.controller.shelfList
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
                Label {
                    objectName: "libraryTabNotReady"
                    Layout.fillWidth: true
                    text: Texts.tr("library_tab_not_ready", Texts.language)
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurfaceVariant
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Column { // the scan and add buttons
        anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
        spacing: 8
        visible: screen.controller ? screen.controller.showsFloatingButtons : false
        AbstractButton {
            objectName: "scanBookButton"
            width: 48
            height: 48
            scale: pressed ? 0.95 : 1.0
            background: Rectangle { radius: 24; color: Theme.secondaryContainer }
            contentItem: MaterialIcon { name: "qr_code_scanner"; color: Theme.onSecondaryContainer }
            onClicked: screen.controller.scanBook()
        }
        AbstractButton {
            objectName: "addBookButton"
            width: 48
            height: 48
            scale: pressed ? 0.95 : 1.0
            background: Rectangle { radius: 24; color: Theme.primary }
            contentItem: MaterialIcon { name: "add"; color: Theme.onPrimary }
            onClicked: screen.controller.addBook()
        }
    }
}
