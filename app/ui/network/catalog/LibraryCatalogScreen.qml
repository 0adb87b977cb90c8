import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A library of the hub directory: its card, its contact and its books (new ones first) in a
// grid of covers with a search, or the follow prompt, the waiting notice, the empty and error
// states. A book opens its sheet.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property LibraryCatalogController controller:
        page ? page.controller as LibraryCatalogController : null
    readonly property bool ownTopBar: true
    readonly property string bodyState: controller ? controller.state : "loading"

    objectName: "libraryCatalogScreen"
    background: PageGradient {}

    header: Item {
        implicitHeight: 60
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
            spacing: 2
            ToolButton {
                objectName: "libraryCatalogBack"
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.controller.goBack()
            }
            BarTitle {
                objectName: "libraryCatalogTitle"
                text: screen.controller ? screen.controller.title : ""
            }
            ToolButton {
                objectName: "libraryCatalogSearchToggle"
                readonly property bool open: screen.controller !== null && screen.controller.searchVisible
                PlainToolTip { text: Texts.tr(parent.open ? "cancel" : "search_books", Texts.language) }
                Accessible.name: Texts.tr(open ? "cancel" : "search_books", Texts.language)
                contentItem: MaterialIcon { name: parent.open ? "close" : "search"; color: "white" }
                onClicked: screen.controller.toggleSearch()
            }
        }
    }

    BusyIndicator {
        objectName: "libraryCatalogLoading"
        anchors.centerIn: parent
        visible: screen.bodyState === "loading"
        running: visible
    }

    // The error, the follow prompt, the waiting notice and the empty catalogue.
    PremiumEmptyState {
        objectName: "libraryCatalogState_" + screen.bodyState
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: ["error", "locked", "pending", "empty"].indexOf(screen.bodyState) >= 0
        accentColor: screen.bodyState === "error" ? Theme.error
                     : screen.bodyState === "pending" ? "#FB8C00" : Theme.onSurfaceVariant
        icon: screen.bodyState === "error" ? "error_outline"
              : screen.bodyState === "pending" ? "hourglass_top"
              : screen.bodyState === "locked" ? "lock" : "library_books"
        message: !screen.controller ? ""
                 : screen.bodyState === "error" ? screen.controller.errorText
                 : Texts.tr(screen.bodyState === "pending" ? "directory_catalog_pending"
                            : screen.bodyState === "locked" ? "directory_catalog_not_following"
                            : "directory_catalog_empty", Texts.language)
        actionEnabled: screen.bodyState === "error" || screen.bodyState === "locked"
        actionIcon: screen.bodyState === "error" ? "refresh" : "add"
        actionObjectName: screen.bodyState === "error" ? "libraryCatalogRetry"
                                                       : "libraryCatalogFollow"
        actionLabel: screen.bodyState === "error" ? Texts.tr("action_retry", Texts.language)
                     : screen.controller ? Texts.tr(screen.controller.followKey, Texts.language)
                     : ""
        onActionTriggered: {
            if (screen.bodyState === "error")
                screen.controller.retry()
            else
                screen.controller.follow()
        }
    }

    GridView {
        id: grid
        objectName: "libraryCatalogGrid"
        anchors.fill: parent
        visible: screen.bodyState === "list"
        model: screen.controller ? screen.controller.books : null
        clip: true
        leftMargin: 16
        rightMargin: 16
        bottomMargin: 16
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        readonly property real usable: width - 32
        readonly property int columns: Math.max(1, Math.ceil((usable + 16) / (150 + 16)))
        cellWidth: usable / columns
        cellHeight: (cellWidth - 16) / 0.65 + 16
        readonly property real pullThreshold: 72
        onDragEnded: if (contentY - originY < -pullThreshold) screen.controller.refresh()

        header: Item {
            width: grid.width - 32
            height: top.implicitHeight + 16
            ColumnLayout {
                id: top
                y: 16
                width: parent.width
                spacing: 12
                HubProfileHeader {
                    Layout.fillWidth: true
                    visible: screen.controller !== null && screen.controller.hasProfile
                    controller: screen.controller
                }
                AppTextField {
                    id: search
                    objectName: "libraryCatalogSearch"
                    iconName: "search"
                    clearable: true
                    clearObjectName: "libraryCatalogSearchClear"
                    onCleared: screen.controller.clearSearch()
                    Layout.fillWidth: true
                    visible: screen.controller !== null && screen.controller.searchVisible
                    onVisibleChanged: if (visible) forceActiveFocus(); else clear()
                    placeholderText: Texts.tr("directory_catalog_search", Texts.language)
                    implicitHeight: 42
                    onTextEdited: screen.controller.setSearchQuery(text)
                }
                PlainLabel {
                    objectName: "libraryCatalogMatches"
                    visible: screen.controller !== null && screen.controller.searchQuery.length > 0
                    text: screen.controller ? Texts.plural("catalog_matching_books_count",
                                                         screen.controller.matchCount, Texts.language)
                                            : ""
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }

        delegate: Item {
            id: cell
            required property int index
            required property string title
            required property string author
            required property string coverUrl
            required property bool isNew
            required property double seed
            required property string accessibleName
            width: grid.cellWidth
            height: grid.cellHeight

            AbstractButton {
                objectName: "hubCatalogCell_" + cell.index
                anchors { fill: parent; margins: 8 }
                Accessible.role: Accessible.Button
                Accessible.name: cell.accessibleName
                onClicked: screen.controller.openBook(cell.index)
                contentItem: BookCoverCard {
                    title: cell.title
                    author: cell.author
                    coverUrl: cell.coverUrl
                    seed: cell.seed
                    onTapped: screen.controller.openBook(cell.index)
                }
                background: null
            }
            Rectangle {
                objectName: "hubCatalogNew"
                visible: cell.isNew
                x: 4
                y: 16
                implicitWidth: newText.implicitWidth + 10
                implicitHeight: newText.implicitHeight + 4
                radius: 3
                color: "#C62828"
                layer.enabled: false
                PlainLabel {
                    id: newText
                    anchors.centerIn: parent
                    text: Texts.tr("badge_new", Texts.language).toUpperCase()
                    font.family: Theme.fontFamily
                    font.pixelSize: 9
                    font.weight: Font.ExtraBold
                    font.letterSpacing: 0.6
                    color: "white"
                }
            }
        }
    }

    Rectangle {
        readonly property real pull: Math.min(1, Math.max(0, -(grid.contentY - grid.originY)
                                                              / grid.pullThreshold))
        visible: grid.visible && (pull > 0 || (screen.controller && screen.controller.reloading))
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 36
        height: 36
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
        BusyIndicator { anchors.fill: parent; anchors.margins: 4; running: parent.visible }
    }

    HubBookSheet {
        book: screen.controller ? screen.controller.sheet : null
        onBookChanged: if (book) open(); else close()
        onFinished: if (screen.controller) screen.controller.closeSheet()
    }
}
