import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One linked device: its name, when it last synced, when it was paired, what waits for review,
// and its removal; a tap opens its sync menu. A device that used an offer and waits for its
// check code shows the code with confirm and remove instead.
ItemDelegate {
    id: card

    required property int deviceId
    required property string name
    required property string lastSynced
    required property string paired
    required property bool confirmed
    required property string checkCode
    required property string level
    required property string accessibleLabel
    property string pendingText
    property bool syncing

    signal syncMenuRequested(int id)
    signal removeRequested(int id)
    signal confirmRequested(int id)
    signal pendingRequested()

    objectName: "linkedDevice_" + deviceId
    padding: 16
    enabled: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleLabel
    onClicked: if (!card.syncing && card.confirmed) card.syncMenuRequested(card.deviceId)

    background: Rectangle {
        radius: Theme.card.radius + 4
        color: card.confirmed ? Theme.card.background : Theme.fade(Theme.tertiary, 0.08)
        border.width: 1
        border.color: card.confirmed ? Theme.card.borderColor : Theme.fade(Theme.tertiary, 0.4)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: card.confirmed && card.hovered ? 0.04 : 0
        }
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 44
                implicitHeight: 44
                radius: 12
                color: card.confirmed ? Theme.fade(Theme.primary, 0.12) : Theme.fade(Theme.tertiary, 0.16)
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: !card.syncing
                    name: card.confirmed ? "devices" : "hourglass_top"
                    size: 24
                    color: card.confirmed ? Theme.primary : Theme.tertiary
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    visible: card.syncing
                    running: visible
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                PlainLabel {
                    Layout.fillWidth: true
                    text: card.name
                    elide: Text.ElideRight
                    font.family: Theme.text.titleMedium.font.family
                    font.pixelSize: Theme.text.titleMedium.font.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: card.confirmed ? card.lastSynced
                                         : Texts.tr("pairing_unconfirmed", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: card.confirmed ? Theme.onSurfaceVariant : Theme.tertiary
                    wrapMode: Text.WordWrap
                }
                PlainLabel {
                    objectName: "linkedDevicePending"
                    // The line's primary colour is the theme's.
                    property bool colorsByDesign: true
                    Layout.fillWidth: true
                    visible: card.confirmed && card.pendingText.length > 0
                    text: card.pendingText
                    font.family: Theme.text.bodyMedium.font.family
                    font.pixelSize: Theme.text.bodyMedium.font.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.primary
                    wrapMode: Text.WordWrap
                    TapHandler { onTapped: card.pendingRequested() }
                }
                PlainLabel {
                    objectName: "linkedDeviceLevel"
                    Layout.fillWidth: true
                    visible: card.level.length > 0
                    text: card.level
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: card.paired
                    font: Theme.text.bodySmall.font
                    color: Theme.fade(Theme.onSurfaceVariant, 0.8)
                    elide: Text.ElideRight
                }
            }
            ToolButton {
                objectName: "removeDevice_" + card.deviceId
                Layout.alignment: Qt.AlignTop
                visible: card.confirmed
                PlainToolTip { text: Texts.tr("tooltip_remove_device", Texts.language) }
                Accessible.name: Texts.tr("tooltip_remove_device", Texts.language)
                contentItem: MaterialIcon { name: "delete_outline"; color: Theme.error }
                onClicked: card.removeRequested(card.deviceId)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !card.confirmed
            spacing: 10
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("pairing_unconfirmed_hint", Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            PairingCodeSlots {
                Layout.alignment: Qt.AlignHCenter
                visible: card.checkCode.length > 0
                code: card.checkCode
                fill: Theme.surface
                accessibleLabel: Texts.labelled(Texts.tr("pairing_check_title", Texts.language),
                                                 card.checkCode.replace(/ /g, "").split("").join(" "),
                                                 Texts.language)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                ThemedButton {
                    objectName: "removeDevice_" + card.deviceId
                    kind: "text"
                    text: Texts.tr("remove", Texts.language)
                    onClicked: card.removeRequested(card.deviceId)
                }
                ThemedButton {
                    objectName: "confirmDevice_" + card.deviceId
                    // Nothing to compare without a code: such a device is only removed.
                    enabled: card.checkCode.length > 0
                    iconName: "check"
                    text: Texts.tr("confirm", Texts.language)
                    onClicked: card.confirmRequested(card.deviceId)
                }
            }
        }
    }
}
