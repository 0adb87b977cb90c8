pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The manual full backup's questions: which secret locks the archive (typed twice), whether the
// library's identity goes in. Export hands the secret to the form once; the fields are cleared
// however the dialog closes. `finished(true)` after an export, `finished(undefined)` otherwise.
Dialog {
    id: dialog

    property FullBackupForm form: null
    property bool exported: false

    signal finished(var value)

    function report() {
        if (form)
            form.typed(secret.text.length, secret.text === confirmation.text)
    }
    function submit() {
        if (!form || !form.take(secret.text))
            return
        exported = true
        close()
    }

    objectName: "fullBackupDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 380, 380)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    topPadding: 8
    bottomPadding: 4
    onAboutToShow: {
        exported = false
        // Each opening starts from the new form's choice (a click broke the binding).
        modeSelector.firstSelected = form === null || form.mode === "passphrase"
        secret.clear()
        confirmation.clear()
        report()
    }
    onOpened: secret.focusInput()
    onClosed: {
        secret.clear()
        confirmation.clear()
        finished(exported ? true : undefined)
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
                name: "lock"
                color: Theme.onPrimaryContainer
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.rightMargin: 24
            text: Texts.tr("backup_full_title", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        TwoWaySelector {
            id: modeSelector
            objectName: "fullBackupMode"
            Layout.fillWidth: true
            Layout.topMargin: 8
            firstText: Texts.tr("backup_unlock_passphrase", Texts.language)
            secondText: Texts.tr("backup_unlock_recovery_code", Texts.language)
            firstSelected: dialog.form === null || dialog.form.mode === "passphrase"
            onToggled: (first) => {
                if (dialog.form)
                    dialog.form.mode = first ? "passphrase" : "recovery_code"
                dialog.report()
            }
        }
        SecretField {
            id: secret
            objectName: "fullBackupSecret"
            Layout.fillWidth: true
            label: Texts.tr("backup_secret_label", Texts.language)
            hasError: dialog.form !== null && dialog.form.problemKey === "backup_secret_too_short"
            onTextChanged: dialog.report()
            onAccepted: confirmation.focusInput()
        }
        SecretField {
            id: confirmation
            objectName: "fullBackupConfirm"
            Layout.fillWidth: true
            label: Texts.tr("backup_secret_confirm_label", Texts.language)
            hasError: dialog.form !== null && dialog.form.problemKey === "backup_secret_mismatch"
            onTextChanged: dialog.report()
            onAccepted: dialog.submit()
        }
        Label {
            objectName: "fullBackupProblem"
            Layout.fillWidth: true
            visible: dialog.form !== null && dialog.form.problemKey.length > 0
            text: visible ? Texts.tr(dialog.form.problemKey, Texts.language) : ""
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
                text: dialog.form ? Texts.tr(dialog.form.hintKey, Texts.language) : ""
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        CheckBox {
            objectName: "fullBackupIdentity"
            Layout.fillWidth: true
            leftPadding: 0
            checked: dialog.form !== null && dialog.form.includeIdentity
            text: Texts.tr("backup_include_identity", Texts.language)
            font.pixelSize: 13
            onToggled: if (dialog.form) dialog.form.includeIdentity = checked
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "fullBackupCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "fullBackupExport"
            enabled: dialog.form !== null && dialog.form.canExport
            text: Texts.tr("backup_export_button", Texts.language)
            onClicked: dialog.submit()
        }
    }
}
