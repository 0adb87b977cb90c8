import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Shows the sheet host's current sheet over the window: its body is loaded with the host's
// controller; closing the sheet tells the host. A body that names a `sheetFraction` fills a
// sheet of that height, which its handle drags between 30 % and 90 % of the window. The snack
// bar shows above the sheet while it is open.
Item {
    id: sheetLayer

    required property SheetHost host
    required property SnackBarHost snackBars

    anchors.fill: parent

    BottomSheet {
        id: sheet
        objectName: "hostedSheet"
        property int shownSerial: 0
        bare: body.item !== null && body.item.bareSheet === true
        // A body with a `sheetFraction` opens at that share of the window and can be dragged.
        startFraction: body.item !== null && body.item.sheetFraction > 0 ? body.item.sheetFraction : 0

        Loader {
            id: body
            width: sheet.width
            height: sheet.draggable && parent ? parent.height : implicitHeight
            source: sheetLayer.host ? sheetLayer.host.source : ""
            onLoaded: item.controller = Qt.binding(() => sheetLayer.host ? sheetLayer.host.controller : null)
        }

        onClosed: {
            if (sheetLayer.host)
                sheetLayer.host.closed(shownSerial)
        }
    }

    Connections {
        target: sheetLayer.host
        function onChanged() {
            if (!sheetLayer.host)
                return
            if (!sheetLayer.host.showing) {
                sheet.close()
                return
            }
            if (sheet.shownSerial === sheetLayer.host.serial)
                return
            sheet.shownSerial = sheetLayer.host.serial
            sheet.open()
        }
    }

    AppSnackBar {
        objectName: "sheetSnackBar"
        parent: Overlay.overlay
        host: sheetLayer.snackBars
        visible: sheet.opened && host.showing
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom
                  bottomMargin: 16 }
        z: 1000
    }
}
