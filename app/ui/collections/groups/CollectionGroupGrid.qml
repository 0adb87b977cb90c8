import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The book list's view by collection: as many columns as fit with tiles at most 150 wide (each
// 0.72 as wide as high), a stack per collection and a book's own card for a book in no
// collection. Only the tiles on screen exist. Pulled down past its top, the list reloads.
Item {
    id: grid

    required property BookListController controller
    readonly property alias view: view

    GridView {
        id: view
        objectName: "collectionGroupGrid"
        anchors.fill: parent
        // Margins inside the view, so the fans of the first column are not clipped.
        leftMargin: 28
        topMargin: 20
        bottomMargin: 16
        clip: true
        visible: count > 0
        model: grid.controller.groups
        readonly property int columns: Math.max(1, Math.ceil((width - 28) / (150 + 16)))
        cellWidth: Math.floor((width - 28) / columns)
        cellHeight: (cellWidth - 16) / 0.72 + 16
        reuseItems: false
        cacheBuffer: 0
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (verticalOvershoot < -72) grid.controller.reload()
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: cell
            required property int index
            required property string kind
            required property string name
            required property int total
            required property int ownedCount
            required property var covers
            required property color placeholderColor
            required property string toolTip
            required property string accessibleName
            required property string title
            required property string author
            required property string coverUrl
            required property string readingStatus
            required property bool owned
            required property real seed

            objectName: kind === "book" ? "groupBookTile" : "groupStackTile"
            width: view.cellWidth
            height: view.cellHeight

            Loader {
                width: parent.width - 16
                height: parent.height - 16
                sourceComponent: cell.kind === "book" ? bookCard : stackTile
            }

            Component {
                id: stackTile
                CollectionStackTile {
                    objectName: "collectionStack_" + cell.index
                    name: cell.name
                    covers: cell.covers
                    total: cell.total
                    owned: cell.ownedCount
                    placeholderColor: cell.placeholderColor
                    toolTipText: cell.toolTip
                    accessibleName: cell.accessibleName
                    onTapped: grid.controller.openGroup(cell.index)
                }
            }
            Component {
                id: bookCard
                BookCoverCard {
                    title: cell.title
                    author: cell.author
                    coverUrl: cell.coverUrl
                    readingStatus: cell.readingStatus
                    badgeInfo: cell.readingStatus.length > 0
                               ? grid.controller.statusBadge(cell.readingStatus) : ({})
                    owned: cell.owned
                    seed: cell.seed
                    onTapped: grid.controller.openGroup(cell.index)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "collectionGroupEmpty"
        anchors.centerIn: parent
        visible: view.count === 0
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "collections_bookmark"
            size: 56
            color: Theme.fade(Theme.onSurface, 0.35)
        }
        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            text: Texts.tr("collection_group_empty", Texts.language)
            font: Theme.text.bodyLarge.font
            color: Theme.onSurfaceVariant
        }
    }
}
