pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The grid of covers: as many columns as fit with tiles at most 150 wide (each 0.65 as wide as
// high), 16 between tiles. Only the tiles on screen exist, so 100,000 books stay light.
Item {
    id: grid

    required property BookListController controller
    readonly property alias view: view

    GridView {
        id: view
        objectName: "bookCoverGrid"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 0
        topMargin: 16
        bottomMargin: 16
        clip: true
        visible: count > 0
        model: grid.controller.books
        readonly property int columns: Math.max(1, Math.ceil((width - 16 + 16) / (150 + 16)))
        cellWidth: Math.floor(width / columns)
        cellHeight: (cellWidth - 16) / 0.65 + 16
        reuseItems: false
        // Tiles (and the requests of their covers) exist only for what is on screen.
        cacheBuffer: 0
        // Pulled down past its top, the list reloads; a flick stops at the ends.
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (verticalOvershoot < -72) grid.controller.reload()
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: tile
            required property int index
            required property string title
            required property string author
            required property string coverUrl
            required property string readingStatus
            required property bool owned
            required property real seed

            objectName: "bookTile"
            width: view.cellWidth
            height: view.cellHeight

            BookCoverCard {
                x: 0
                y: 0
                width: parent.width - 16
                height: parent.height - 16
                title: tile.title
                author: tile.author
                coverUrl: tile.coverUrl
                readingStatus: tile.readingStatus
                badgeInfo: tile.readingStatus.length > 0
                           ? grid.controller.statusBadge(tile.readingStatus) : ({})
                owned: tile.owned
                seed: tile.seed
                hasStatusAction: true
                onTapped: grid.controller.openBook(tile.index)
                onStatusTapped: grid.controller.pickStatus(tile.index)
            }
        }
    }

    EmptyGridNotice {
        anchors.centerIn: parent
        visible: view.count === 0
    }
}
