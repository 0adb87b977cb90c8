import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// A puzzle in play: time, moves and par, then the board with the cover it is cut from, side by
// side above 600 px, the board over a compact line otherwise.
ColumnLayout {
    id: view

    required property SlidingPuzzleController controller
    readonly property bool sideBySide: controller.sideBySide(width)

    objectName: "puzzlePlaying"
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.bottomMargin: 10
        Item { Layout.fillWidth: true }
        GameStat {
            objectName: "puzzleTime"
            iconName: "timer"
            value: view.controller.elapsedText
            label: Texts.tr("sliding_puzzle_time", Texts.language)
        }
        Item { Layout.fillWidth: true }
        GameStat {
            objectName: "puzzleMoves"
            iconName: "swipe"
            value: String(view.controller.moves)
            label: Texts.tr("sliding_puzzle_moves", Texts.language)
        }
        Item { Layout.fillWidth: true }
        GameStat {
            objectName: "puzzlePar"
            iconName: "flag"
            value: String(view.controller.parMoves)
            label: Texts.tr("sliding_puzzle_par", Texts.language)
        }
        Item { Layout.fillWidth: true }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.fade(Theme.outline, 0.2)
    }
    Item {
        id: area
        objectName: view.sideBySide ? "puzzleSideBySide" : "puzzleStacked"
        Layout.fillWidth: true
        Layout.fillHeight: true
        readonly property real compactHeight: 64

        PuzzleBoard {
            id: board
            x: 16
            y: 16
            width: (view.sideBySide ? area.width * 3 / 4 : area.width) - 32
            height: (view.sideBySide ? area.height : area.height - area.compactHeight) - 32
            controller: view.controller
        }
        // The full reference: label, the cover at 120 and the title on two lines.
        ColumnLayout {
            objectName: "puzzleReference"
            visible: view.sideBySide
            x: area.width * 3 / 4
            width: area.width / 4 - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: Texts.tr("sliding_puzzle_reference", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.onSurfaceVariant
            }
            ReferencePicture {
                objectName: "puzzleReferencePicture"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 120
                Layout.preferredHeight: 120
                radius: 10
            }
            PlainLabel {
                Layout.fillWidth: true
                text: view.controller.title
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
            }
        }
        // The compact reference line under the board.
        RowLayout {
            objectName: "puzzleReferenceCompact"
            visible: !view.sideBySide
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            width: Math.min(implicitWidth, area.width - 32)
            spacing: 10
            ReferencePicture {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 6
            }
            PlainLabel {
                Layout.fillWidth: true
                text: view.controller.title
                elide: Text.ElideRight
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
            }
        }
    }

    // The whole cover as the board decoded it; a book on a grey box while it cannot be shown.
    component ReferencePicture: Rectangle {
        id: reference
        color: whole.ready ? "transparent" : Theme.dark ? "#374151" : "#E0E0E0"
        Accessible.role: Accessible.Graphic
        Accessible.name: view.controller.title

        CoverWindow {
            id: whole
            anchors.fill: parent
            visible: ready
            source: board.picture
            radius: reference.radius
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: !whole.ready
            name: "menu_book"
            size: 0.4 * reference.width
            color: "#9E9E9E"
        }
    }
}
