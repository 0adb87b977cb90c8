pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The two drawing styles side by side, the current one filled.
Rectangle {
    id: choice

    property string mode: "classic"
    signal chosen(string mode)

    implicitHeight: 44
    radius: 22
    color: Theme.fade(Theme.onSurface, 0.06)
    border.width: 1
    border.color: Theme.fade(Theme.outline, 0.25)

    RowLayout {
        anchors { fill: parent; margins: 3 }
        spacing: 3
        Repeater {
            model: [{ mode: "classic", icon: "person", key: "hangman_style_classic" },
                    { mode: "books", icon: "menu_book", key: "hangman_style_books" }]
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool on: choice.mode === modelData.mode
                objectName: "hangmanStyle_" + modelData.mode
                Layout.fillWidth: true
                Layout.fillHeight: true
                focusPolicy: Qt.NoFocus
                checkable: true
                checked: on
                Accessible.name: Texts.tr(modelData.key, Texts.language)
                onClicked: if (!on) choice.chosen(modelData.mode)
                background: Rectangle {
                    radius: height / 2
                    // The banner colour, deepened where its on-colour would not read on it.
                    color: segment.on ? Theme.readableOn(Theme.primary, Theme.onPrimary) : "transparent"
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                contentItem: Item {
                    RowLayout {
                        anchors.centerIn: parent
                        spacing: 8
                        MaterialIcon {
                            name: segment.modelData.icon
                            size: 18
                            color: segment.on ? Theme.onPrimary : Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            text: Texts.tr(segment.modelData.key, Texts.language)
                            font: Theme.text.labelLarge.font
                            color: segment.on ? Theme.onPrimary : Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
