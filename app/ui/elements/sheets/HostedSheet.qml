import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// One sheet of the window's sheet layer: the body from `source` with its `controller`, opened
// and closed as the host's serial says. A body taller than the window scrolls inside the sheet
// when it is a Flickable sized by the height it is given.
BottomSheet {
    id: sheet

    property url source
    property var controller: null
    property int shownSerial: 0

    function follow(showing, serial) {
        if (!showing) {
            close()
            return
        }
        if (shownSerial === serial)
            return
        shownSerial = serial
        open()
    }

    bare: body.item !== null && body.item.bareSheet === true
    locked: body.item !== null && body.item.lockedSheet === true
    // A body with a `sheetFraction` opens at that share of the window and can be dragged.
    startFraction: body.item !== null && body.item.sheetFraction > 0 ? body.item.sheetFraction : 0

    Loader {
        id: body
        width: sheet.width
        height: !item ? 0
                : sheet.draggable && parent ? parent.height
                : Math.min(item.implicitHeight, sheet.windowHeight * 0.9 - 36)
        source: sheet.source
        onLoaded: item.controller = Qt.binding(() => sheet.controller)
    }
}
