pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The grid of covers of a book list model: as many columns as fit with tiles at most 150 wide
// (each 0.65 as wide as high), 16 between tiles. Only the tiles on screen exist, so 100,000 books
// stay light. The screen acts on the signals; `badgeOf` gives a status's badge.
Item {
    id: grid

    required property var model
    property var badgeOf: null
    property bool statusActions: false
    property bool usePeerCache: false
    // A spinner under the last tiles while more books are on their way.
    property bool showMore: false
    // Below the last row: room for floating buttons over the grid.
    property real bottomMargin: 16
    readonly property alias view: view

    signal opened(int index)
    signal statusPicked(int index)
    // Pulled down past its top.
    signal pulled()
    // Scrolled to 200 pixels or less before its end.
    signal nearEnd()

    GridView {
        id: view
        objectName: "bookCoverGrid"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 0
        topMargin: 16
        bottomMargin: grid.bottomMargin
        clip: true
        visible: count > 0
        model: grid.model
        readonly property int columns: Math.max(1, Math.ceil((width - 16 + 16) / (150 + 16)))
        cellWidth: Math.floor(width / columns)
        cellHeight: (cellWidth - 16) / 0.65 + 16
        reuseItems: false
        // Tiles (and the requests of their covers) exist only for what is on screen.
        cacheBuffer: 0
        // The arrows move through the tiles; Home, End and the page keys go to the ends and a
        // screenful on. A press on the grid gives it the keys.
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Keys.onPressed: event => { event.accepted = goTo(event.key) }
        // True when `key` moved the current tile.
        function goTo(key) {
            const next = GridKeys.target(key, currentIndex, count,
                                         columns * Math.max(1, Math.floor(height / cellHeight)))
            if (next < 0)
                return false
            currentIndex = next
            // The ends with their margins: positionViewAtBeginning() and positionViewAtEnd()
            // leave them out, and the floating buttons would cover the last titles.
            if (next === 0)
                contentY = originY - topMargin
            else if (next === count - 1)
                contentY = Math.max(originY - topMargin,
                                    originY + contentHeight + bottomMargin - height)
            else
                positionViewAtIndex(next, GridView.Beginning)
            return true
        }
        onMovementStarted: forceActiveFocus()
        // Pulled down past its top, the list reloads; a flick stops at the ends.
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (verticalOvershoot < -72) grid.pulled()
        onContentYChanged: if (count > 0 && contentHeight - contentY - height <= 200) grid.nearEnd()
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
                badgeInfo: tile.readingStatus.length > 0 && grid.badgeOf
                           ? grid.badgeOf(tile.readingStatus) : ({})
                owned: tile.owned
                seed: tile.seed
                usePeerCache: grid.usePeerCache
                hasStatusAction: grid.statusActions
                onTapped: grid.opened(tile.index)
                onStatusTapped: grid.statusPicked(tile.index)
            }
        }
    }

    // Home and End of the window go to the grid's ends while it shows, whatever holds the keys
    // (the rail's button just pressed, the page): a text field keeps its own Home and End.
    Shortcut {
        sequence: "Home"
        enabled: view.visible && !view.activeFocus
        onActivated: view.goTo(Qt.Key_Home)
    }
    Shortcut {
        sequence: "End"
        enabled: view.visible && !view.activeFocus
        onActivated: view.goTo(Qt.Key_End)
    }

    // Under the last tiles while more books are on their way.
    BusyIndicator {
        objectName: "bookCoverGridMore"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom
                  bottomMargin: 12 }
        width: 32
        height: 32
        visible: grid.showMore && view.count > 0 && view.atYEnd
        running: visible
    }

    EmptyGridNotice {
        anchors.centerIn: parent
        visible: view.count === 0
    }
}
