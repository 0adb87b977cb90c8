pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// Curated list cards in rows of `columns`; the cards of a row share its height, and an odd last
// card keeps an empty cell beside it.
ColumnLayout {
    id: grid

    property var cards: []
    property int columns: 1

    signal importList(string id)

    spacing: 14

    Repeater {
        model: Math.ceil(grid.cards.length / Math.max(1, grid.columns))
        delegate: RowLayout {
            id: cardRow
            required property int index
            Layout.fillWidth: true
            spacing: 14
            Repeater {
                model: grid.columns
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property int cardIndex: cardRow.index * grid.columns + index
                    readonly property var card: cardIndex < grid.cards.length
                                                ? grid.cards[cardIndex] : null
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    implicitHeight: listCard.visible ? listCard.implicitHeight : 0
                    CuratedListCard {
                        id: listCard
                        anchors.fill: parent
                        visible: cell.card !== null
                        card: cell.card
                        onImportList: id => grid.importList(id)
                    }
                }
            }
        }
    }
}
