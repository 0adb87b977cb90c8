import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// "/scan-qr": the QR scanner under the shell's bar (titled "scan_qr_code", with its back button).
Page {
    id: screen

    property RoutePage page
    property AppRouter router

    objectName: "scanQrScreen"
    background: PageGradient {}

    ScanContactView {
        anchors.fill: parent
        controller: screen.page ? screen.page.controller as QrScanController : null
    }
}
