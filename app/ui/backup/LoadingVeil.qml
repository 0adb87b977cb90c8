import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vellumora.Ui

// The modal spinner of an action at work: nothing below it takes a tap or a key until the
// action hides it.
Popup {
    id: veil

    required property LoadingOverlay overlay

    objectName: "loadingVeil"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: overlay !== null && overlay.showing
    background: null

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }

    contentItem: Item {
        implicitWidth: 64
        implicitHeight: 64
        BusyIndicator {
            anchors.fill: parent
            running: veil.visible
            Material.accent: "white"
        }
    }
}
