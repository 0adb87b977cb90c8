pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The linked devices, one card each (pull down to reload), or the empty state; under them the
// two ways to pair: show a code here, or type the code another installation shows; and, for a
// new computer that should hold this same library, the way to copy it there.
Item {
    id: view

    required property DevicePairingController controller

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "devicesLoading"
                anchors.centerIn: parent
                visible: view.controller.isLoading
                running: visible
            }
            PremiumEmptyState {
                objectName: "devicesEmpty"
                anchors.centerIn: parent
                visible: !view.controller.isLoading && view.controller.devices.count === 0
                icon: "devices"
                title: Texts.tr("pairing_empty_title", Texts.language)
                message: Texts.tr("pairing_empty_subtitle", Texts.language)
            }
            ListView {
                id: list
                objectName: "linkedDevicesList"
                anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                width: Math.min(parent.width - 32, 640)
                visible: !view.controller.isLoading && view.controller.devices.count > 0
                clip: true
                spacing: 12
                topMargin: 16
                bottomMargin: 16
                model: view.controller.devices
                boundsBehavior: Flickable.DragOverBounds
                onDragEnded: if (contentY < -(topMargin + 64)) view.controller.refreshDevices()
                delegate: LinkedDeviceCard {
                    width: ListView.view.width
                    pendingText: view.controller.pendingText
                    syncing: view.controller.isSyncing
                    onSyncMenuRequested: id => view.controller.openDevice(id)
                    onRemoveRequested: id => view.controller.removeDevice(id)
                    onConfirmRequested: id => view.controller.confirmDevice(id)
                    onPendingRequested: view.controller.openPendingActions()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider.color
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
            spacing: 10

            ThemedButton {
                objectName: "pairingGenerateCode"
                Layout.fillWidth: true
                iconName: "qr_code"
                text: Texts.tr("pairing_generate_code", Texts.language)
                PlainToolTip { text: Texts.tr("tooltip_generate_pairing", Texts.language) }
                onClicked: view.controller.generateCode()
            }
            ThemedButton {
                objectName: "pairingEnterCode"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "keyboard"
                text: Texts.tr("pairing_enter_code", Texts.language)
                PlainToolTip { text: Texts.tr("tooltip_enter_pairing", Texts.language) }
                onClicked: view.controller.startEnterCode()
            }
            // Not a second device of this library but this library itself, moved or copied.
            ThemedButton {
                objectName: "pairingLinkDevice"
                Layout.fillWidth: true
                kind: "text"
                iconName: "install_desktop"
                text: Texts.tr("link_device_entry_title", Texts.language)
                onClicked: view.controller.openLinkDevice()
            }
        }
    }
}
