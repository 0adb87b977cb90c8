pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The books as spines standing on shelves: rows as wide as the view, broken by the shelf rows
// model in one pass; only the rows on screen build their spines. The screen acts on the signals.
Item {
    id: shelf

    required property ShelfRowsModel rows
    property Component footer: null
    // Below the last row: room for floating buttons over the shelf.
    property real bottomMargin: 0

    signal opened(int bookRow)
    // Pulled down past its top.
    signal pulled()
    // Scrolled to 200 pixels or less before its end.
    signal nearEnd()

    ListView {
        id: rowList
        objectName: "bookshelfRows"
        anchors.fill: parent
        anchors.margins: 16
        bottomMargin: Math.max(0, shelf.bottomMargin - 16)
        clip: true
        spacing: 20
        model: shelf.rows
        // Pulled down past its top; a flick stops at the ends.
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (verticalOvershoot < -72) shelf.pulled()
        onContentYChanged: if (count > 0 && contentHeight - contentY - height <= 200) shelf.nearEnd()
        footer: shelf.footer
        ScrollBar.vertical: ScrollBar {}
        onWidthChanged: shelf.rows.availableWidth = width
        Component.onCompleted: shelf.rows.availableWidth = width

        delegate: Item {
            id: row
            required property var spines
            required property int rowHeight
            width: rowList.width
            height: rowHeight + 10

            Row {
                anchors.bottom: board.top
                Repeater {
                    model: row.spines
                    delegate: BookSpine {
                        required property var modelData
                        anchors.bottom: parent ? parent.bottom : undefined
                        title: modelData.title
                        subtitle: modelData.subtitle
                        baseColor: modelData.color
                        spineWidth: modelData.spineWidth
                        spineHeight: modelData.spineHeight
                        owned: modelData.owned
                        isNew: modelData.isNew
                        onTapped: shelf.opened(modelData.bookRow)
                    }
                }
            }
            Rectangle { // the shelf board
                id: board
                anchors.bottom: parent.bottom
                width: parent.width
                height: 10
                radius: 2
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Theme.dark ? "#5D4037" : "#A1887F" }
                    GradientStop { position: 1.0; color: Theme.dark ? "#3E2723" : "#795548" }
                }
            }
        }
    }
}
