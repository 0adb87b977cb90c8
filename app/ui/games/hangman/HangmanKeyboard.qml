pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The on-screen keyboard: the digits and the AZERTY letters, each key showing whether it was
// tried and whether it was right; a key not tried yet guesses its character.
Column {
    id: keyboard

    required property HangmanKeyboardModel model
    readonly property var keySize: model.keySize(width)

    signal guessed(string key)

    spacing: 4

    Repeater {
        model: keyboard.model.rows
        delegate: Row {
            id: row
            required property var modelData
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            Repeater {
                model: row.modelData
                delegate: Item {
                    id: slot
                    required property string label
                    required property string key
                    required property string keyState
                    width: keyboard.keySize.width + 4
                    height: keyboard.keySize.height

                    AbstractButton {
                        id: button
                        objectName: "hangmanKey_" + slot.key
                        anchors { fill: parent; leftMargin: 2; rightMargin: 2 }
                        focusPolicy: Qt.NoFocus
                        hoverEnabled: true
                        enabled: slot.keyState === "untried"
                        Accessible.name: slot.label
                        onClicked: keyboard.guessed(slot.key)
                        background: Rectangle {
                            radius: 6
                            color: slot.keyState === "right" ? Theme.primaryContainer
                                 : slot.keyState === "wrong" ? Theme.errorContainer
                                 : button.down ? Theme.fade(Theme.primary, 0.18)
                                 : button.hovered ? Theme.fade(Theme.primary, 0.10) : Theme.surfaceVariant
                            Behavior on color { ColorAnimation { duration: 200 } }
                        }
                        contentItem: PlainLabel {
                            text: slot.label
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.family: Theme.fontFamily
                            font.pixelSize: keyboard.keySize.fontSize
                            font.weight: Font.DemiBold
                            color: slot.keyState === "right" ? Theme.onPrimaryContainer
                                 : slot.keyState === "wrong" ? Theme.onErrorContainer : Theme.onSurface
                        }
                    }
                }
            }
        }
    }
}
