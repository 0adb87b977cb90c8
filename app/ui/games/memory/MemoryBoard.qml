pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The cards in a scrolling grid over the width: 8 px margins and gaps, cells 1.4 times as high
// as wide, the column count from the controller's rule.
Flickable {
    id: board

    required property MemoryGameController controller
    readonly property int columns: controller.columnCount(controller.cardCount, width)
    readonly property real cellWidth: Math.max(0, (width - 16 - (columns - 1) * 8) / columns)
    readonly property real cellHeight: cellWidth * 1.4

    objectName: "memoryBoard"
    clip: true
    contentHeight: grid.height + 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Grid {
        id: grid
        x: 8
        y: 8
        columns: board.columns
        spacing: 8
        Repeater {
            model: board.controller.cards
            delegate: MemoryCard {
                required property int index
                objectName: "memoryCard_" + index
                width: board.cellWidth
                height: board.cellHeight
                onTapped: board.controller.flip(index)
            }
        }
    }
}
