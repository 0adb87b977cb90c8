pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The suggestions under a text field: a short list of texts; choosing one emits `chosen`. Laid
// along `field` (its x and width), `below` under its top; near the window's foot, where the list
// has no room below, it opens above the field instead of being pushed up over it.
Popup {
    id: popup

    property var options: []
    property int maximumRows: 6
    property Item field: null
    property real below: field ? field.height : 0
    property bool opensAbove: false

    signal chosen(string text)

    function place() {
        if (!field || !field.Window.window)
            return
        const top = field.mapToItem(null, 0, 0).y
        opensAbove = top + below + height > field.Window.window.height - margins
                     && top - height - 4 >= margins
    }

    // Declared inside a form field, the popup would take the field's trailing row as its parent.
    parent: field
    x: 0
    y: opensAbove ? -height - 4 : below
    width: field ? field.width : implicitWidth
    onAboutToShow: place()
    onHeightChanged: if (opened) place()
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
