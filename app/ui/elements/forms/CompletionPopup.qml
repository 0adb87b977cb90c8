pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The suggestions under a text field: a short list of texts; choosing one emits `chosen`.
Popup {
    id: popup

    property var options: []
    property int maximumRows: 6

    signal chosen(string text)

    padding: 4
    // Kept inside the window: near its edge the list moves or shortens rather than running past.
    margins: 8
    height: Math.min(list.contentHeight, maximumRows * 40) + topPadding + bottomPadding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Rectangle {
        radius: 10
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
    }

    ListView {
        id: list
        anchors.fill: parent
        objectName: "completionList"
        clip: true
        model: popup.options
        boundsBehavior: Flickable.StopAtBounds
        delegate: ItemDelegate {
            id: option
            required property string modelData
            width: list.width
            height: 40
            text: modelData
            font: Theme.text.bodyMedium.font
            contentItem: PlainLabel {
                text: option.text
                font: option.font
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: popup.chosen(modelData)
        }
    }
}
