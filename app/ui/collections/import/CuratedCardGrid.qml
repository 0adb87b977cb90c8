pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// Curated list cards in rows of `columns`; the cards of a row share its height, and an odd last
// card keeps an empty cell beside it. Plain positioners: the cards come and go with each category,
// and rows of layouts inside a layout rearranged items that were being destroyed.
Column {
    id: grid

    property var cards: []
    property int columns: 1
    readonly property real cellWidth: (width - (columns - 1) * spacing) / Math.max(1, columns)

    signal importList(string id)

    spacing: 14

    Repeater {
        model: Math.ceil(grid.cards.length / Math.max(1, grid.columns))
        delegate: Row {
            id: cardRow
            required property int index
            property real rowHeight: 0
            spacing: grid.spacing

            function measure() {
                let tallest = 0
                for (let i = 0; i < cells.count; ++i) {
                    const cell = cells.itemAt(i)
                    if (cell && cell.card !== null)
                        tallest = Math.max(tallest, cell.implicitHeight)
                }
                rowHeight = tallest
            }

            Repeater {
                id: cells
                model: grid.columns
                delegate: CuratedListCard {
                    id: listCard
                    required property int index
                    readonly property int cardIndex: cardRow.index * grid.columns + index
                    width: grid.cellWidth
                    height: cardRow.rowHeight
                    card: cardIndex < grid.cards.length ? grid.cards[cardIndex] : null
                    visible: card !== null
                    // Measured once the cards settled: a card's lines are rebuilt when it
                    // changes, and a layout pass in between met items being destroyed.
                    onImplicitHeightChanged: Qt.callLater(cardRow.measure)
                    onCardChanged: Qt.callLater(cardRow.measure)
                    onImportList: id => grid.importList(id)
                }
            }
            Component.onCompleted: Qt.callLater(measure)
        }
    }
}
