import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The relay mailbox: whether it is connected, the start of its id, and the button that connects
// or disconnects it (a spinner while an operation runs).
ColumnLayout {
    id: details

    required property NetworkSettingsController controller

    objectName: "relayDetails"
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        spacing: 8
        Rectangle {
            implicitWidth: 10
            implicitHeight: 10
            radius: 5
            color: details.controller.relayConnected ? "#2E7D32" : Theme.fade(Theme.onSurface, 0.35)
        }
        PlainLabel {
            objectName: "relayStatus"
            Layout.fillWidth: true
            text: Texts.tr(details.controller.relayConnected ? "relay_connected" : "relay_disconnected",
                           Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurface
        }
    }
    PlainLabel {
        objectName: "relayMailbox"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        visible: text.length > 0
        text: details.controller.mailboxText
        font.family: "monospace"
        font.pixelSize: Math.round(13 * Theme.textScale)
        color: Theme.outline
    }
    ThemedButton {
        id: button
        objectName: details.controller && details.controller.relayConnected ? "relayDisconnect" : "relayConnect"
        Layout.fillWidth: true
        kind: details.controller.relayConnected ? "outlined" : "filled"
        iconName: details.controller.relayBusy ? "" : details.controller.relayConnected ? "link_off" : "link"
        enabled: !details.controller.relayBusy
        text: Texts.tr(details.controller.relayConnected ? "relay_disconnect" : "relay_connect",
                       Texts.language)
        onClicked: details.controller.relayConnected ? details.controller.disconnectRelay()
                                                     : details.controller.connectRelay()
        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 14
            width: 16
            height: 16
            running: details.controller.relayBusy
            visible: running
        }
    }
}
