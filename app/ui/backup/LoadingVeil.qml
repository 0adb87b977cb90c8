import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// The modal spinner of an action at work: nothing below it takes a tap or a key until the
// action hides it, or, once the wait has lasted a few seconds, the user stops waiting.
Popup {
    id: veil

    required property LoadingOverlay overlay
    property bool lasting: false

    objectName: "loadingVeil"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: overlay !== null && overlay.showing
    background: null
    onVisibleChanged: lasting = false

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }

    Timer {
        interval: 4000
        running: veil.visible
        onTriggered: veil.lasting = true
    }

    contentItem: ColumnLayout {
        spacing: 20
        Accessible.role: Accessible.ProgressBar
        Accessible.name: Texts.tr("loading_veil_name", Texts.language)
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            running: veil.visible
            Material.accent: "white"
        }
        Button {
            id: stop
            objectName: "loadingVeilStop"
            Layout.alignment: Qt.AlignHCenter
            visible: veil.lasting
            flat: true
            Material.foreground: "white"
            text: veil.overlay ? Texts.tr(veil.overlay.stopKey, Texts.language) : ""
            contentItem: ButtonLabel { button: stop }
            onClicked: veil.overlay.stopWaiting()
        }
    }
}
