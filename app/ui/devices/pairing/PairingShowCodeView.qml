import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The offering side: the offer's code for the other installation to type, how long it stays
// valid, and the discovery switch; once the code was used, the check code to compare; once it
// took too many wrong codes, that someone is guessing and a new code.
Item {
    id: view

    required property DevicePairingController controller

    BusyIndicator {
        objectName: "generating"
        anchors.centerIn: parent
        visible: view.controller.isGenerating
        running: visible
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: !view.controller.isGenerating

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 40, 440)
            x: (scroll.availableWidth - width) / 2
            spacing: 18

            Item { Layout.preferredHeight: 12 }

            CheckCodePanel {
                Layout.fillWidth: true
                visible: view.controller.checking
                code: view.controller.checkCode
                instruction: view.controller.checkText
                rejectLabel: Texts.tr("remove", Texts.language)
                busy: view.controller.confirming
                canConfirm: view.controller.canConfirm
                onConfirmed: view.controller.confirmCheck()
                onRejected: view.controller.rejectCheck()
            }

            GuessedCodePanel {
                objectName: "pairingGuessed"
                Layout.fillWidth: true
                visible: view.controller.offerGuessed && !view.controller.checking
                newCodeName: "pairingNewCode"
                canCancel: true
                onNewCode: view.controller.generateCode()
                onCancelled: view.controller.cancelPairing()
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !view.controller.checking && !view.controller.offerGuessed
                spacing: 18

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 88
                    implicitHeight: 88
                    radius: 44
                    color: Theme.fade(Theme.primary, 0.12)
                    Accessible.ignored: true
                    Rectangle {
                        anchors.centerIn: parent
                        width: 64
                        height: 64
                        radius: 32
                        color: Theme.fade(Theme.primary, 0.16)
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "shield"
                            size: 34
                            color: Theme.primary
                        }
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("pairing_code_instruction", Texts.language)
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                PairingCodeSlots {
                    objectName: "pairingCodeSlots"
                    Layout.alignment: Qt.AlignHCenter
                    code: view.controller.pairingCode
                    accessibleLabel: view.controller.codeLabel
                }
                ThemedButton {
                    objectName: "pairingCopyCode"
                    Layout.alignment: Qt.AlignHCenter
                    kind: "text"
                    iconName: "content_copy"
                    text: Texts.tr("copy", Texts.language)
                    onClicked: view.controller.copyCode()
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 200
                    Layout.maximumWidth: 200
                    spacing: 8
                    ProgressBar {
                        id: expiry
                        objectName: "pairingExpiryBar"
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: view.controller.expiryProgress
                        background: Rectangle {
                            implicitHeight: 6
                            radius: 3
                            color: Theme.fade(Theme.onSurface, 0.08)
                        }
                        contentItem: Item {
                            implicitHeight: 6
                            Rectangle {
                                width: expiry.visualPosition * parent.width
                                height: parent.height
                                radius: 3
                                color: view.controller.expiryUrgent ? Theme.error : Theme.primary
                            }
                        }
                    }
                    PlainLabel {
                        objectName: "pairingExpiryText"
                        Layout.fillWidth: true
                        text: view.controller.expiryText
                        horizontalAlignment: Text.AlignHCenter
                        font: Theme.text.bodySmall.font
                        color: view.controller.expiryUrgent ? Theme.error : Theme.onSurfaceVariant
                    }
                }
                DiscoverySwitchCard {
                    Layout.fillWidth: true
                    enabledNow: view.controller.discoveryEnabled
                    onToggled: on => view.controller.setDiscovery(on)
                }
                ThemedButton {
                    objectName: "pairingCancel"
                    Layout.fillWidth: true
                    kind: "outlined"
                    text: Texts.tr("pairing_cancel", Texts.language)
                    onClicked: view.controller.cancelPairing()
                }
            }
            Item { Layout.preferredHeight: 16 }
        }
    }
}
