import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One collection: the teal header under the transparent top bar (description and counts), then
// its books, or why there are none. The "+" button adds a book to the collection; the quick
// actions add a batch scan, a book list import, sharing and deletion. Components here are not
// bound to this file: the list makes its header elsewhere, and the quick actions their tiles.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property CollectionDetailController controller:
        page ? page.controller as CollectionDetailController : null
    // The shell's bar shows the collection's name, drawn over the header.
    readonly property string pageTitle: controller ? controller.name : ""
    readonly property bool barOverPage: true
    property real barInset: 0

    // The quick actions with this collection: the add and scan actions file into it, the third
    // tile is its batch scan, and its own actions follow under the main row.
    readonly property var quickActionContext: controller === null ? ({}) : ({
        collectionId: controller.collectionId,
        collectionName: controller.name,
        customActionCard: batchScanCard,
        contextActions: collectionActions,
        onBookAdded: function() { screen.controller.refresh() }
    })

    objectName: "collectionDetailScreen"
    background: Rectangle { color: Theme.pageBackground }

    Component {
        id: batchScanCard
        QuickActionCard {
            objectName: "collectionBatchScanTile"
            property QuickActionsController controller: null
            iconName: "document_scanner"
            color: "#FF5722"
            label: Texts.tr("quick_batch_scan", Texts.language)
            onClicked: {
                if (controller)
                    controller.closeSheet()
                screen.controller.batchScan()
            }
        }
    }

    Component {
        id: collectionActions
        RowLayout {
            id: tiles
            property QuickActionsController controller: null
            function run(action) {
                if (tiles.controller)
                    tiles.controller.closeSheet()
                action()
            }
            spacing: 12
            QuickActionCard {
                objectName: "importBooksTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 96
                iconName: "upload_file"
                color: "#2196F3"
                label: Texts.tr("import_books", Texts.language)
                onClicked: tiles.run(() => screen.controller.importBooks())
            }
            QuickActionCard {
                objectName: "shareCollectionTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 96
                iconName: "share"
                color: "#43A047"
                label: Texts.tr("action_share", Texts.language)
                onClicked: tiles.run(() => screen.controller.share())
            }
            QuickActionCard {
                objectName: "deleteCollectionTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 96
                iconName: "delete_outline"
                color: "#E53935"
                label: Texts.tr("delete_collection_title", Texts.language)
                onClicked: tiles.run(() => screen.controller.deleteCollection())
            }
        }
    }

    ListView {
        id: list
        objectName: "collectionBookList"
        anchors.fill: parent
        anchors.bottomMargin: addButton.band
        clip: addButton.band > 0
        visible: screen.controller !== null
        model: screen.controller && screen.controller.loadError.length === 0
               ? screen.controller.books : null
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // The header changes height (the description once bound, the first load ending); a list
        // the user has not scrolled stays at its top instead of hiding the header's start.
        property bool scrolledAway: false
        onMovementEnded: scrolledAway = !atYBeginning

        header: ColumnLayout {
            width: list.width
            spacing: 0
            onHeightChanged: Qt.callLater(function() {
                if (!list.scrolledAway)
                    list.positionViewAtBeginning()
            })

            CollectionHeader {
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                controller: screen.controller
                barInset: screen.barInset
            }

            Item { // what stands in for the books: the first load, a failure, or none yet
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? Math.max(320, list.height - y - 24) : 16
                visible: screen.controller.loading || screen.controller.loadError.length > 0
                         || screen.controller.bookCount === 0

                BusyIndicator {
                    objectName: "collectionLoading"
                    anchors.centerIn: parent
                    visible: screen.controller.loading
                    running: visible
                }
                PlainLabel {
                    objectName: "collectionLoadError"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 480)
                    visible: !screen.controller.loading && screen.controller.loadError.length > 0
                    text: screen.controller.loadError
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: Theme.text.bodyLarge.font
                    color: Theme.error
                }
                PremiumEmptyState {
                    objectName: "emptyCollection"
                    anchors.centerIn: parent
                    visible: !screen.controller.loading && screen.controller.loadError.length === 0
                             && screen.controller.bookCount === 0
                    title: Texts.tr("empty_collection", Texts.language)
                    message: Texts.tr("collection_empty_state_desc", Texts.language)
                    icon: "bookmark_border"
                    accentColor: "#00897B"
                    actionLabel: Texts.tr("add_books", Texts.language)
                    onAction: function() { screen.controller.addBook() }
                }
            }
        }

        delegate: Item {
            id: row
            required property var model
            width: list.width
            implicitHeight: bookTile.implicitHeight

            CollectionBookTile {
                id: bookTile
                x: Math.max(16, (row.width - width) / 2)
                width: Math.min(row.width - 32, 760)
                controller: screen.controller
                bookId: row.model.bookId
                title: row.model.title
                author: row.model.author
                coverUrl: row.model.coverUrl
                coverTitle: row.model.coverTitle
                details: row.model.details
                owned: row.model.owned
            }
        }

        footer: Item { width: list.width; height: addButton.clearance }
    }

    FloatingActionButton {
        id: addButton
        objectName: "collectionAddFab"
        anchors { right: parent.right; bottom: parent.bottom }
        visible: screen.controller !== null
        name: Texts.tr("add_books", Texts.language)
        onClicked: screen.controller.addBook()
    }

    CollectionDetailPrompts {
        controller: screen.controller
    }
}
