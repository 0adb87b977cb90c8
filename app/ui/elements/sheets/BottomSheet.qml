import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A modal sheet from the bottom edge that ends with a value: `finish(value)` closes it with one;
// Esc, a tap on the scrim or dragging the handle down close it with none. Listen to `finished`.
// With a `startFraction` the sheet opens at that share of the window's height and its handle
// drags it between `minFraction` and `maxFraction` (below the least it closes); its content
// then fills it. Without one the sheet fits its content. A `bare` sheet leaves its surface to the
// body.
Popup {
    id: sheet

    default property alias content: body.data
    property var result: undefined
    property bool finishing: false
    property real startFraction: 0
    property real minFraction: 0.3
    property real maxFraction: 0.9
    property real fraction: startFraction
    // The body draws its own card, 16 pixels in from its edges: no sheet surface behind it, and
    // the handle lies at the top of that card.
    property bool bare: false
    // Only the body's own buttons close a locked sheet: no Esc, no tap outside, no handle.
    property bool locked: false
    readonly property bool draggable: startFraction > 0
    readonly property real windowHeight: parent ? parent.height : 600

    function draggedFraction() {
        return fraction - drag.offset / windowHeight
    }

    signal finished(var value)

    function finish(value) {
        result = value
        close()
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    // A popup takes Esc only while it has the focus; a sheet without a field of its own (the
    // more sheet) would otherwise never get it.
    focus: true
    width: parent ? Math.min(parent.width, 640) : 360
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + (draggable ? 0 : drag.offset) : 0
    height: draggable ? windowHeight * Math.max(0.1, Math.min(maxFraction, draggedFraction()))
                      : Math.min(body.childrenRect.height + (bare ? 0 : 36), windowHeight * 0.9)
    padding: 0
    closePolicy: locked ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: fraction = startFraction
    // A hosted body may bring its own fraction after the sheet began to open.
    onStartFractionChanged: fraction = startFraction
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
        visible: !sheet.bare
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
            y: sheet.bare ? 16 : 0
            z: 1
            width: parent.width
            height: 24

            Rectangle {
                visible: !sheet.locked
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: Theme.fade(Theme.onSurface, 0.25)
            }
            DragHandler {
                enabled: !sheet.locked
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onTranslationChanged: drag.offset = sheet.draggable ? translation.y
                                                                    : Math.max(0, translation.y)
                onActiveChanged: {
                    if (active)
                        return
                    if (sheet.draggable) {
                        const dragged = sheet.draggedFraction()
                        if (dragged < sheet.minFraction - 0.05)
                            sheet.close()
                        else
                            sheet.fraction = Math.min(sheet.maxFraction, Math.max(sheet.minFraction, dragged))
                    } else if (drag.offset > 80) {
                        sheet.close()
                    }
                    drag.offset = 0
                }
            }
        }
        Item {
            id: body
            anchors { top: sheet.bare ? parent.top : drag.bottom; left: parent.left
                      right: parent.right }
            height: sheet.draggable ? parent.height - drag.height : childrenRect.height
        }
    }
}
