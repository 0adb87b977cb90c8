pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The joining side: the installation to link with, picked among those found on the local
// network, and its code; once the code was taken, the check code to compare.
Item {
    id: view

    required property DevicePairingController controller

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 40, 480)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 12 }

            CheckCodePanel {
                Layout.fillWidth: true
                visible: view.controller.checking
                code: view.controller.checkCode
                instruction: view.controller.checkText
                rejectLabel: Texts.tr("cancel", Texts.language)
                busy: view.controller.confirming
                canConfirm: view.controller.canConfirm
                onConfirmed: view.controller.confirmCheck()
                onRejected: view.controller.rejectCheck()
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !view.controller.checking
                spacing: 16

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 72
                    implicitHeight: 72
                    radius: 36
                    color: Theme.fade(Theme.primary, 0.12)
                    Accessible.ignored: true
                    MaterialIcon { anchors.centerIn: parent; name: "link"; size: 36; color: Theme.primary }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("pairing_enter_instruction", Texts.language)
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                DiscoverySwitchCard {
                    Layout.fillWidth: true
                    enabledNow: view.controller.discoveryEnabled
                    onToggled: on => view.controller.setDiscovery(on)
                }

                BusyIndicator {
                    objectName: "pairingPeersLoading"
                    Layout.alignment: Qt.AlignHCenter
                    visible: view.controller.isLoadingPeers
                    running: visible
                }
                SectionLabel {
                    Layout.fillWidth: true
                    visible: !view.controller.isLoadingPeers && view.controller.installations.count > 0
                    iconName: "wifi_tethering"
                    text: Texts.tr("pairing_select_device", Texts.language)
                }
                Repeater {
                    model: view.controller.isLoadingPeers ? null : view.controller.installations
                    delegate: InstallationCard {
                        Layout.fillWidth: true
                        onPicked: row => view.controller.selectInstallation(row)
                    }
                }
                Rectangle {
                    objectName: "pairingNoPeers"
                    Layout.fillWidth: true
                    visible: !view.controller.isLoadingPeers && view.controller.installations.count === 0
                    implicitHeight: noPeers.implicitHeight + 24
                    radius: 14
                    color: Theme.errorContainer
                    RowLayout {
                        id: noPeers
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                                  leftMargin: 16; rightMargin: 8 }
                        spacing: 12
                        MaterialIcon { name: "wifi_off"; size: 22; color: Theme.onErrorContainer }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("pairing_no_peers", Texts.language)
                            font: Theme.text.bodyMedium.font
                            color: Theme.onErrorContainer
                            wrapMode: Text.WordWrap
                        }
                        ToolButton {
                            objectName: "pairingScanPeers"
                            PlainToolTip { text: Texts.tr("tooltip_scan_peers", Texts.language) }
                            Accessible.name: Texts.tr("tooltip_scan_peers", Texts.language)
                            contentItem: MaterialIcon { name: "refresh"; color: Theme.onErrorContainer }
                            onClicked: view.controller.refreshInstallations()
                        }
                    }
                }

                AppTextField {
                    id: codeField
                    objectName: "pairingCodeField"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    Layout.preferredWidth: 280
                    text: view.controller.typedCode
                    maximumLength: 6
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                    horizontalAlignment: TextInput.AlignHCenter
                    font.family: "monospace"
                    font.pixelSize: 30
                    font.weight: Font.Bold
                    font.letterSpacing: 10
                    focus: true
                    Accessible.name: Texts.tr("pairing_enter_title", Texts.language)
                    onTextChanged: if (view.controller.typedCode !== text) view.controller.typedCode = text
                    Component.onCompleted: forceActiveFocus()
                    // The hint stays while the field has the focus (the style's placeholder would
                    // float away).
                    PlainLabel {
                        anchors.centerIn: parent
                        visible: codeField.text.length === 0
                        text: "000000"
                        font: codeField.font
                        color: Theme.fade(Theme.onSurfaceVariant, 0.35)
                        Accessible.ignored: true
                    }
                }
                ThemedButton {
                    id: pairButton
                    objectName: "pairingPairButton"
                    Layout.fillWidth: true
                    enabled: view.controller.canPair
                    iconName: view.controller.isAccepting ? "" : "link"
                    text: view.controller.isAccepting ? "" : Texts.tr("pairing_button_pair", Texts.language)
                    onClicked: view.controller.pair()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: view.controller.isAccepting
                        running: visible
                    }
                }
                ThemedButton {
                    objectName: "pairingCancel"
                    Layout.alignment: Qt.AlignHCenter
                    kind: "text"
                    text: Texts.tr("pairing_cancel", Texts.language)
                    onClicked: view.controller.cancelPairing()
                }
            }
            Item { Layout.preferredHeight: 16 }
        }
    }
}
