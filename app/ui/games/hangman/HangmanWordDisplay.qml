pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// The word to guess in centred lines: a slot per letter with its line (primary once revealed),
// a gap per space, and every other character as it is from the start. The characters come from
// a book's title: shown as plain text.
Column {
    id: display

    required property var chars
    readonly property font letterFont: Qt.font({ family: Theme.fontFamily, weight: Font.Bold,
                                                 pixelSize: 26 * Theme.textScale })
    readonly property font textFont: Qt.font({ family: Theme.fontFamily, weight: Font.Medium,
                                               pixelSize: 26 * Theme.textScale })

    spacing: 8

    HangmanWordLayout {
        id: layout
        chars: display.chars
        availableWidth: display.width
        textFont: display.textFont
    }

    Repeater {
        model: layout.lines
        delegate: Row {
            id: line
            required property var modelData
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            spacing: 4
            Repeater {
                model: line.modelData
                delegate: Item {
                    id: item
                    required property var modelData
                    width: modelData.width
                    height: 42

                    // The slot of a letter, so that hidden letters read as places to fill.
                    Rectangle {
                        visible: item.modelData.kind === "letter"
                        anchors { fill: parent; bottomMargin: 2 }
                        radius: 4
                        color: Theme.fade(Theme.onSurface, item.modelData.revealed ? 0.03 : 0.07)
                    }
                    PlainLabel {
                        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom
                                  bottomMargin: item.modelData.kind === "letter" ? 6 : 4 }
                        visible: item.modelData.kind !== "gap"
                                 && (item.modelData.kind === "text" || item.modelData.revealed)
                        text: item.modelData.text
                        font: item.modelData.kind === "letter" ? display.letterFont : display.textFont
                        color: Theme.onSurface
                    }
                    Rectangle {
                        visible: item.modelData.kind === "letter"
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: 2
                        radius: 1
                        color: item.modelData.revealed ? Theme.primary : Theme.outline
                    }
                }
            }
        }
    }
}
