pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Sets, changes or removes the local password. Opens while the controller says so; each step
// hands the fields' texts to the controller once, and the three fields are emptied whenever the
// dialog closes. Every refusal shows under the confirmation field. A first password the server
// refused (it keeps an account of another password) asks for that account's password in the
// first field, and offers the full reset instead.
Dialog {
    id: dialog

    property AccountSettingsController controller: null
    readonly property bool hasPassword: controller !== null && controller.dialogHasPassword
    readonly property bool busy: controller !== null && controller.passwordBusy
    // The server keeps an account of another password: its password is asked in the first field.
    readonly property bool serverPassword: controller !== null && controller.serverPasswordNeeded

    function save() {
        if (!controller || busy)
            return
        controller.savePassword(hasPassword || serverPassword ? current.text : "", next.text,
                                confirmation.text)
    }

    objectName: "passwordDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 420)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    topPadding: 8
    bottomPadding: 4
    onAboutToShow: {
        current.clear()
        next.clear()
        confirmation.clear()
    }
    onOpened: hasPassword ? current.focusInput() : next.focusInput()
    onClosed: {
        current.clear()
        next.clear()
        confirmation.clear()
        if (controller)
            controller.closePasswordDialog()
    }

    Connections {
        target: dialog.controller
        function onPasswordDialogChanged() {
            if (dialog.controller.passwordDialogOpen && !dialog.visible)
                dialog.open()
            else if (!dialog.controller.passwordDialogOpen && dialog.visible)
                dialog.close()
        }
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }

    header: RowLayout {
        spacing: 12
        Rectangle {
            Layout.leftMargin: 24
            Layout.topMargin: 24
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Theme.primaryContainer
            MaterialIcon {
                anchors.centerIn: parent
                name: dialog.hasPassword ? "lock" : "lock_open"
                color: Theme.onPrimaryContainer
            }
        }
        PlainLabel {
            objectName: "passwordDialogTitle"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.rightMargin: 24
            text: Texts.tr(dialog.hasPassword ? "change_password" : "set_password", Texts.language)
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: !dialog.hasPassword
            text: Texts.tr("first_time_password", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        SecretField {
            id: current
            objectName: "passwordCurrent"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: dialog.hasPassword || dialog.serverPassword
            label: Texts.tr(dialog.hasPassword ? "current_password" : "server_account_password",
                            Texts.language)
            onAccepted: next.focusInput()
        }
        SecretField {
            id: next
            objectName: "passwordNew"
            Layout.fillWidth: true
            label: Texts.tr("new_password", Texts.language)
            onAccepted: confirmation.focusInput()
        }
        SecretField {
            id: confirmation
            objectName: "passwordConfirm"
            Layout.fillWidth: true
            label: Texts.tr("confirm_password", Texts.language)
            hasError: dialog.controller !== null && dialog.controller.passwordError.length > 0
            onAccepted: dialog.save()
        }
        PlainLabel {
            objectName: "passwordError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.controller ? dialog.controller.passwordError : ""
            font: Theme.text.bodySmall.font
            color: Theme.error
            wrapMode: Text.Wrap
        }
    }

    footer: Flow {
        spacing: 4
        padding: 16
        layoutDirection: Qt.RightToLeft
        ThemedButton {
            objectName: "passwordSave"
            enabled: !dialog.busy
            text: Texts.tr("save", Texts.language)
            onClicked: dialog.save()
        }
        ThemedButton {
            objectName: "passwordCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "passwordResetInstead"
            kind: "text"
            visible: dialog.serverPassword && !dialog.hasPassword
            enabled: !dialog.busy
            ink: Theme.error
            text: Texts.tr("server_account_reset", Texts.language)
            onClicked: if (dialog.controller) dialog.controller.resetInstead()
        }
        ThemedButton {
            objectName: "passwordRemove"
            kind: "text"
            visible: dialog.hasPassword
            enabled: !dialog.busy
            ink: Theme.error
            text: Texts.tr("remove_password", Texts.language)
            onClicked: if (dialog.controller) dialog.controller.removePassword(current.text)
        }
    }
}
