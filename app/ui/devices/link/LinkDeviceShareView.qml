import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The installation that has the library: a code on request, how long it holds, and the address
// the other installation types; then the check code of the installation that used it, which the
// user confirms only when the other screen shows the same; or, once the code took too many wrong
// codes, that someone is guessing it and a new code.
Item {
    id: view

    required property LinkDeviceController controller

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 40, 440)
            x: (scroll.availableWidth - width) / 2
            spacing: 20

            Item { Layout.preferredHeight: 16 }

            LinkDeviceHeading {
                Layout.fillWidth: true
                iconName: "devices"
                title: Texts.tr("link_device_share_title", Texts.language)
                description: Texts.tr("link_device_share_desc", Texts.language)
            }

            BusyIndicator {
                objectName: "linkDeviceGenerating"
                Layout.alignment: Qt.AlignHCenter
                visible: view.controller.isGenerating
                running: visible
            }
            CheckCodePanel {
                objectName: "linkDeviceShareCheck"
                Layout.fillWidth: true
                visible: view.controller.shareCheckCode.length > 0
                code: view.controller.shareCheckCode
                instruction: view.controller.shareCheckText
                rejectLabel: Texts.tr("remove", Texts.language)
                busy: view.controller.shareConfirming
                onConfirmed: view.controller.confirmShare()
                onRejected: view.controller.rejectShare()
            }
            GuessedCodePanel {
                objectName: "linkDeviceGuessed"
                Layout.fillWidth: true
                visible: view.controller.offerGuessed && !view.controller.isGenerating
                         && view.controller.shareCheckCode.length === 0
                newCodeName: "linkDeviceNewCode"
                onNewCode: view.controller.generateCode()
            }
            ThemedButton {
                objectName: "linkDeviceGenerateCode"
                Layout.alignment: Qt.AlignHCenter
                visible: !view.controller.isGenerating && view.controller.code.length === 0
                iconName: "vpn_key"
                text: Texts.tr("link_device_generate_code", Texts.language)
                onClicked: view.controller.generateCode()
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !view.controller.isGenerating && view.controller.code.length > 0
                         && view.controller.shareCheckCode.length === 0
                         && !view.controller.offerGuessed
                spacing: 12

                PlainLabel {
                    objectName: "linkDeviceCode"
                    Layout.fillWidth: true
                    text: view.controller.code
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: 44
                    font.weight: Font.Bold
                    font.letterSpacing: 10
                    // The spacing follows every digit, the last one too: this keeps them centred.
                    leftPadding: font.letterSpacing
                    color: Theme.dark ? "#9FA8DA" : "#3949AB"
                    Accessible.name: Texts.tr("link_device_pairing_code", Texts.language) + " " + text
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("link_device_code_valid", Texts.language)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                }
                // Without the listener the other installation has nowhere to send the code.
                Rectangle {
                    objectName: "linkDeviceListenerStopped"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: view.controller.listenerStopped
                    implicitHeight: stoppedColumn.implicitHeight + 28
                    radius: 12
                    // The warnings' orange.
                    color: Theme.fade("#F57C00", Theme.dark ? 0.18 : 0.1)
                    border.width: 1
                    border.color: Theme.fade("#F57C00", 0.5)

                    ColumnLayout {
                        id: stoppedColumn
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                        spacing: 10
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            MaterialIcon {
                                Layout.alignment: Qt.AlignTop
                                name: "wifi_tethering_off"
                                size: 22
                                color: "#F57C00"
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: Texts.tr("link_device_listener_stopped", Texts.language)
                                wrapMode: Text.WordWrap
                                font: Theme.text.bodyMedium.font
                                color: Theme.onSurface
                            }
                        }
                        ThemedButton {
                            objectName: "linkDeviceRetryAddress"
                            Layout.alignment: Qt.AlignRight
                            kind: "outlined"
                            iconName: "refresh"
                            text: Texts.tr("retry", Texts.language)
                            onClicked: view.controller.retryAddress()
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: !view.controller.listenerStopped
                    implicitHeight: addressColumn.implicitHeight + 28
                    radius: 12
                    color: Theme.dark ? Theme.fade(Theme.onSurface, 0.08) : "#EEEEEE"
                    border.width: Theme.dark ? 1 : 0
                    border.color: Theme.fade(Theme.onSurface, 0.12)

                    ColumnLayout {
                        id: addressColumn
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                        spacing: 6
                        RowLayout {
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 6
                            MaterialIcon { name: "lan"; size: 18; color: Theme.onSurfaceVariant }
                            PlainLabel {
                                text: Texts.tr("link_device_your_ip", Texts.language)
                                font: Theme.text.labelLarge.font
                                color: Theme.onSurfaceVariant
                            }
                        }
                        TextEdit {
                            objectName: "linkDeviceMyAddress"
                            Layout.fillWidth: true
                            text: view.controller.addressText
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: TextEdit.WrapAnywhere
                            font.family: "monospace"
                            font.pixelSize: 20
                            font.weight: Font.DemiBold
                            color: Theme.dark ? "white" : "#212121"
                            selectionColor: Theme.primary
                            selectedTextColor: Theme.onPrimary
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 16 }
        }
    }
}
