import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// Switching the automatic backups on: which secret locks the archives — the hub recovery code,
// shown to be written down, or a passphrase typed twice. Only its buttons close it; the fields
// are cleared however it ends.
Flickable {
    id: body

    property AutoBackupActivationController controller: null
    readonly property bool lockedSheet: true
    readonly property bool passphraseMode: controller !== null && controller.mode === "passphrase"
    property bool masked: true

    function activate() {
        if (!controller || !controller.canActivate)
            return
        controller.activate(passphrase.text, confirmation.text)
    }

    objectName: "autoBackupActivationSheet"
    implicitHeight: column.implicitHeight + 36
    contentHeight: implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    Component.onDestruction: {
        passphrase.clear()
        confirmation.clear()
    }

    ColumnLayout {
        id: column
        x: 20
        y: 12
        width: body.width - 40
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: Theme.primaryContainer
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "enhanced_encryption"
                    color: Theme.onPrimaryContainer
                }
            }
            Label {
                Layout.fillWidth: true
                text: Texts.tr("auto_backup_activation_title", Texts.language)
                textFormat: Text.PlainText
                font: Theme.text.titleLarge.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("auto_backup_activation_explanation", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }

        BusyIndicator {
            objectName: "autoBackupActivationLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: running
            running: body.controller === null || !body.controller.loaded
            Material.accent: Theme.primary
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: body.controller !== null && body.controller.loaded
            spacing: 12

            RadioTile {
                objectName: "activationModeRecovery"
                Layout.fillWidth: true
                title: Texts.tr("auto_backup_activation_mode_recovery_code", Texts.language)
                subtitle: Texts.tr("auto_backup_activation_mode_recovery_code_hint", Texts.language)
                selected: !body.passphraseMode
                onClicked: body.controller.chooseMode("recovery_code")
            }
            RadioTile {
                objectName: "activationModePassphrase"
                Layout.fillWidth: true
                title: Texts.tr("auto_backup_activation_mode_passphrase", Texts.language)
                subtitle: Texts.tr("auto_backup_activation_mode_passphrase_hint", Texts.language)
                selected: body.passphraseMode
                onClicked: body.controller.chooseMode("passphrase")
            }

            // The recovery code to write down.
            ColumnLayout {
                Layout.fillWidth: true
                visible: !body.passphraseMode && body.controller !== null
                         && body.controller.hasRecoveryCode
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    text: Texts.tr("auto_backup_activation_recovery_code_box_label", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.titleSmall.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 64
                    radius: 12
                    color: Theme.fade(Theme.primary, Theme.dark ? 0.14 : 0.07)
                    border.width: 1
                    border.color: Theme.fade(Theme.primary, 0.35)
                    TextEdit {
                        objectName: "activationRecoveryCode"
                        anchors { left: parent.left; right: copy.left; verticalCenter: parent.verticalCenter
                                  leftMargin: 12 }
                        text: body.controller ? body.controller.recoveryCodeShown : ""
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        horizontalAlignment: Text.AlignHCenter
                        font.family: "monospace"
                        font.pixelSize: 20
                        font.bold: true
                        font.letterSpacing: 2
                        color: Theme.onSurface
                        selectionColor: Theme.fade(Theme.primary, 0.4)
                        wrapMode: TextEdit.WrapAnywhere
                    }
                    ToolButton {
                        id: copy
                        objectName: "activationCopyCode"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter
                                  rightMargin: 4 }
                        contentItem: MaterialIcon { name: "content_copy"; color: Theme.primary }
                        hoverEnabled: true
                        Accessible.name: Texts.tr("recovery_code_copy", Texts.language)
                        onClicked: body.controller.copyRecoveryCode()
                        PlainToolTip {
                            visible: copy.hovered
                            delay: 600
                            text: Texts.tr("recovery_code_copy", Texts.language)
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: Texts.tr("auto_backup_activation_recovery_code_save_advice", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }

            // No code stored: the passphrase is the way.
            Rectangle {
                objectName: "activationCodeMissing"
                Layout.fillWidth: true
                visible: !body.passphraseMode && body.controller !== null
                         && !body.controller.hasRecoveryCode
                implicitHeight: missing.implicitHeight + 24
                radius: 12
                color: Theme.errorContainer
                RowLayout {
                    id: missing
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              margins: 12 }
                    spacing: 10
                    MaterialIcon { name: "info_outline"; color: Theme.onErrorContainer; size: 20 }
                    Label {
                        Layout.fillWidth: true
                        text: Texts.tr("auto_backup_activation_recovery_code_missing", Texts.language)
                        textFormat: Text.PlainText
                        font: Theme.text.bodyMedium.font
                        color: Theme.onErrorContainer
                        wrapMode: Text.WordWrap
                    }
                }
            }

            // A passphrase of the user's own, twice.
            ColumnLayout {
                Layout.fillWidth: true
                visible: body.passphraseMode
                spacing: 10
                onVisibleChanged: if (visible) passphrase.focusInput()
                SecretField {
                    id: passphrase
                    objectName: "activationPassphrase"
                    Layout.fillWidth: true
                    label: Texts.tr("auto_backup_activation_passphrase_label", Texts.language)
                    ownsMask: false
                    masked: body.masked
                    onMaskToggled: body.masked = !body.masked
                    onAccepted: confirmation.focusInput()
                }
                SecretField {
                    id: confirmation
                    objectName: "activationConfirmation"
                    Layout.fillWidth: true
                    label: Texts.tr("auto_backup_activation_passphrase_confirm_label", Texts.language)
                    ownsMask: false
                    masked: body.masked
                    onMaskToggled: body.masked = !body.masked
                    hasError: body.controller !== null && body.controller.problem.length > 0
                    onAccepted: body.activate()
                }
                Label {
                    objectName: "activationProblem"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: body.controller ? body.controller.problem : ""
                    textFormat: Text.PlainText
                    font: Theme.text.bodySmall.font
                    color: Theme.error
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    MaterialIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "info_outline"
                        size: 16
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        Layout.fillWidth: true
                        text: body.controller ? body.controller.passphraseAdvice : ""
                        textFormat: Text.PlainText
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 12
                ThemedButton {
                    objectName: "activationCancel"
                    Layout.fillWidth: true
                    kind: "outlined"
                    enabled: body.controller !== null && !body.controller.busy
                    text: Texts.tr("wizard_restore_button_cancel", Texts.language)
                    onClicked: body.controller.cancel()
                }
                ThemedButton {
                    id: activateButton
                    objectName: "activationActivate"
                    Layout.fillWidth: true
                    kind: "filled"
                    enabled: body.controller !== null && body.controller.canActivate
                    text: body.controller !== null && body.controller.busy
                          ? "" : Texts.tr("auto_backup_activation_activate", Texts.language)
                    onClicked: body.activate()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        padding: 0
                        visible: running
                        running: body.controller !== null && body.controller.busy
                        Material.accent: Theme.onPrimary
                    }
                }
            }
            // A failed activation says why, under the buttons.
            PlainLabel {
                objectName: "activationFailure"
                Layout.fillWidth: true
                visible: text.length > 0
                text: body.controller ? body.controller.failure : ""
                font: Theme.text.bodySmall.font
                color: Theme.error
                wrapMode: Text.WordWrap
            }
        }
    }
}
