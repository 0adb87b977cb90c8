import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Shows the sheet host's sheets over the window: the current one and, over it, the one it opened.
// Each body is loaded with its controller; closing a sheet tells the host. A body may say that
// it is `bareSheet` (it draws its own card) or `lockedSheet` (only its own buttons close it), or
// name a `sheetFraction` (the sheet opens at that share of the window and its handle drags it).
// The snack bar shows above the sheets while one is open.
Item {
    id: sheetLayer

    required property SheetHost host
    required property SnackBarHost snackBars

    anchors.fill: parent

    HostedSheet {
        id: sheet
        objectName: "hostedSheet"
        source: sheetLayer.host ? sheetLayer.host.source : ""
        controller: sheetLayer.host ? sheetLayer.host.controller : null
        onClosed: {
            if (sheetLayer.host)
                sheetLayer.host.closed(shownSerial)
        }
    }
    HostedSheet {
        id: overSheet
        objectName: "hostedOverSheet"
        z: 1
        source: sheetLayer.host ? sheetLayer.host.overSource : ""
        controller: sheetLayer.host ? sheetLayer.host.overController : null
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
            overSheet.follow(sheetLayer.host.showingOver, sheetLayer.host.overSerial)
            sheet.follow(sheetLayer.host.showing, sheetLayer.host.serial)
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
