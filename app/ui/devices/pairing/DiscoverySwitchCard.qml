import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The local-network discovery switch of the pairing views, with its hint; drawn in the error
// container colour while discovery is off, since pairing needs it.
Rectangle {
    id: card

    property bool enabledNow
    signal toggled(bool on)

    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: enabledNow ? Theme.fade(Theme.primary, 0.06) : Theme.errorContainer
    border.width: 1
    border.color: enabledNow ? Theme.fade(Theme.primary, 0.25) : Theme.fade(Theme.error, 0.35)

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter;
                  leftMargin: 16; rightMargin: 8 }
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon {
                name: card.enabledNow ? "wifi" : "wifi_off"
                size: 22
                color: card.enabledNow ? Theme.primary : Theme.onErrorContainer
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("settings_network_discovery", Texts.language)
                font: Theme.text.titleSmall.font
                color: card.enabledNow ? Theme.onSurface : Theme.onErrorContainer
                wrapMode: Text.WordWrap
            }
            Switch {
                objectName: "pairingDiscoverySwitch"
                checked: card.enabledNow
                Accessible.name: Texts.tr("settings_network_discovery", Texts.language)
                onToggled: card.toggled(checked)
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.leftMargin: 34
            Layout.rightMargin: 8
            text: Texts.tr("pairing_mdns_hint", Texts.language)
            font: Theme.text.bodySmall.font
            color: card.enabledNow ? Theme.onSurfaceVariant : Theme.onErrorContainer
            wrapMode: Text.WordWrap
        }
    }
}
