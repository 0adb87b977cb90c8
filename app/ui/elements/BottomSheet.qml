import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A modal sheet from the bottom edge that ends with a value: `finish(value)` closes it with one;
// Esc, a tap on the scrim or dragging the handle down close it with none. Listen to `finished`.
Popup {
    id: sheet

    default property alias content: body.data
    property var result: undefined
    property bool finishing: false

    signal finished(var value)

    function finish(value) {
        result = value
        close()
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    width: parent ? Math.min(parent.width, 640) : 360
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + drag.offset : 0
    height: Math.min(body.childrenRect.height + 36, parent ? parent.height * 0.9 : 600)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: {
        result = undefined
        drag.offset = 0
    }
    onClosed: finished(result)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.32) }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Theme.pageBackground
        }
        // Square lower corners: only the top ones are rounded.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 20
            color: Theme.pageBackground
        }
    }

    contentItem: Item {
        Item {
            id: drag
            property real offset: 0
            objectName: "sheetHandle"
            width: parent.width
            height: 24

            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: Theme.fade(Theme.onSurface, 0.25)
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onTranslationChanged: drag.offset = Math.max(0, translation.y)
                onActiveChanged: {
                    if (active)
                        return
                    if (drag.offset > 80)
                        sheet.close()
                    drag.offset = 0
                }
            }
        }
        Item {
            id: body
            anchors { top: drag.bottom; left: parent.left; right: parent.right }
            height: childrenRect.height
        }
    }
}
