pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The identity of this library cannot be decrypted: retry, or make a new one and see who must pair
// again. A modal dialog over the whole window that neither Esc nor a click outside closes.
Item {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property IdentityRecoveryController controller:
        page ? page.controller as IdentityRecoveryController : null
    readonly property bool ownTopBar: true
    // The page it was opened over stays shown behind the dim.
    readonly property bool overlaysPage: true

    objectName: "identityRecoveryScreen"


    Popup {
        id: dialog
        objectName: "identityRecoveryDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 32 : 400, 460)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 24
        visible: screen.controller !== null && !screen.controller.closed
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
        background: Rectangle { radius: 24; color: Theme.surface }

        contentItem: ColumnLayout {
            spacing: 14
            readonly property string view: screen.controller ? screen.controller.view : "initial"

            MaterialIcon {
                Layout.alignment: Qt.AlignHCenter
                name: parent.view === "initial" ? "lock_reset" : "check_circle"
                size: 40
                color: parent.view === "initial" ? Theme.error : "#43A047"
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "identityRecoveryTitle"
                Layout.fillWidth: true
                text: parent.view === "initial" ? Texts.tr("identity_recovery_title", Texts.language)
                      : parent.view === "success" ? Texts.tr("identity_recovery_success_title", Texts.language)
                      : screen.controller.repairTitle
                font: Theme.text.titleLarge.font
                color: Theme.onSurface
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            // Before a way out succeeded.
            ColumnLayout {
                Layout.fillWidth: true
                visible: parent.view === "initial"
                spacing: 8
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("identity_recovery_body", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                Repeater {
                    model: ["identity_recovery_bullet_retry", "identity_recovery_bullet_regenerate"]
                    delegate: RowLayout {
                        id: bullet
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 8
                        PlainLabel {
                            Layout.alignment: Qt.AlignTop
                            text: "•"
                            font: Theme.text.bodyMedium.font
                            color: Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr(bullet.modelData, Texts.language)
                            font: Theme.text.bodyMedium.font
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.WordWrap
                        }
                    }
                }
                PlainLabel {
                    objectName: "identityRecoveryError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: screen.controller ? screen.controller.error : ""
                    font: Theme.text.bodyMedium.font
                    color: Theme.error
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    ThemedButton {
                        objectName: "identityRecoveryRegenerate"
                        kind: "text"
                        enabled: screen.controller !== null && !screen.controller.busy
                        text: Texts.tr("identity_recovery_btn_regenerate", Texts.language)
                        onClicked: screen.controller.regenerate()
                    }
                    ThemedButton {
                        id: retryButton
                        objectName: "identityRecoveryRetry"
                        enabled: screen.controller !== null && !screen.controller.busy
                        text: Texts.tr("retry", Texts.language)
                        contentItem: Item {
                            implicitWidth: Math.max(retryLabel.implicitWidth, 24)
                            implicitHeight: 24
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                visible: screen.controller !== null && screen.controller.busy
                                running: visible
                            }
                            PlainLabel {
                                id: retryLabel
                                anchors.centerIn: parent
                                visible: !(screen.controller !== null && screen.controller.busy)
                                text: retryButton.text
                                font: Theme.text.labelLarge.font
                                color: retryButton.textColor
                            }
                        }
                        onClicked: screen.controller.retry()
                    }
                }
            }

            // A new identity, no one to pair again.
            ColumnLayout {
                Layout.fillWidth: true
                visible: parent.view === "success"
                spacing: 12
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("identity_recovery_success_body", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                ThemedButton {
                    objectName: "identityRecoveryDone"
                    Layout.fillWidth: true
                    text: Texts.tr("identity_recovery_success_btn", Texts.language)
                    onClicked: screen.controller.finish()
                }
            }

            // A new identity and the devices and peers that must pair again.
            ColumnLayout {
                Layout.fillWidth: true
                visible: parent.view === "repair"
                spacing: 10
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("identity_recovery_success_repair_intro", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                ListView {
                    objectName: "identityRepairList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(contentHeight, 240)
                    clip: true
                    interactive: contentHeight > height
                    model: screen.controller ? screen.controller.targets : []
                    delegate: RowLayout {
                        id: target
                        required property var modelData
                        width: ListView.view.width
                        height: 40
                        spacing: 12
                        MaterialIcon {
                            name: target.modelData.linkedDevice ? "devices" : "person"
                            size: 20
                            color: Theme.primary
                            Accessible.name: Texts.tr(target.modelData.linkedDevice
                                                      ? "identity_recovery_success_icon_device_label"
                                                      : "identity_recovery_success_icon_peer_label",
                                                      Texts.language)
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: target.modelData.name
                            font: Theme.text.bodyMedium.font
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    ThemedButton {
                        objectName: "identityRecoveryLater"
                        kind: "text"
                        text: Texts.tr("identity_recovery_success_btn_later", Texts.language)
                        Accessible.name: text
                        onClicked: screen.controller.finish()
                    }
                    ThemedButton {
                        objectName: "identityRecoveryNetwork"
                        text: Texts.tr("identity_recovery_success_btn_network", Texts.language)
                        Accessible.name: text
                        onClicked: screen.controller.goToNetwork()
                    }
                }
            }
        }
    }

    DevicePrompts {
        source: screen.controller ? screen.controller.prompts : null
    }
}
