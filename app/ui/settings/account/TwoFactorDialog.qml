pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Turns two-factor authentication on: the server's secret as a QR code to scan and as text to
// type, then a code of the authenticator app. A refused code keeps the dialog open for another
// try; closing it drops the secret.
Dialog {
    id: dialog

    property AccountSettingsController controller: null
    readonly property bool busy: controller !== null && controller.mfaBusy

    function verify() {
        if (controller && !busy)
            controller.verifyMfa(code.text)
    }

    objectName: "twoFactorDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 420)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    topPadding: 8
    bottomPadding: 4
    onAboutToShow: code.clear()
    onOpened: code.forceActiveFocus()
    onClosed: {
        code.clear()
        if (controller)
            controller.closeMfaDialog()
    }

    Connections {
        target: dialog.controller
        function onMfaDialogChanged() {
            if (dialog.controller.mfaDialogOpen && !dialog.visible)
                dialog.open()
            else if (!dialog.controller.mfaDialogOpen && dialog.visible)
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
                name: "security"
                color: Theme.onPrimaryContainer
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.rightMargin: 24
            text: Texts.tr("setup_2fa", Texts.language)
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    contentItem: Flickable {
        id: scroller
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: body
            width: scroller.width
            spacing: 14

            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: Texts.tr("scan_qr_code", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            // Black on white in every theme, with a quiet margin, so any camera reads it.
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                visible: qr.text.length > 0
                implicitWidth: qr.implicitWidth + 24
                implicitHeight: qr.implicitHeight + 24
                radius: 12
                color: "white"
                border.width: Theme.dark ? 0 : 1
                border.color: Theme.outlineVariant
                QrCodeItem {
                    id: qr
                    objectName: "twoFactorQrCode"
                    anchors.centerIn: parent
                    width: implicitWidth
                    height: implicitHeight
                    side: 176
                    text: dialog.controller ? dialog.controller.mfaOtpauthUrl : ""
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("secret_key", Texts.language)
                    font: Theme.text.labelMedium.font
                    color: Theme.onSurfaceVariant
                }
                // Selectable, for typing it into an app that cannot scan.
                TextEdit {
                    objectName: "twoFactorSecret"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    text: dialog.controller ? dialog.controller.mfaSecret : ""
                    font.family: "monospace"
                    font.pixelSize: Math.round(15 * Theme.textScale)
                    font.letterSpacing: 1
                    color: Theme.onSurface
                    selectionColor: Theme.fade(Theme.primary, 0.35)
                    selectedTextColor: Theme.onSurface
                }
            }
            AppTextField {
                id: code
                objectName: "twoFactorCode"
                Layout.fillWidth: true
                placeholderText: Texts.tr("verification_code", Texts.language)
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                font: Theme.text.bodyLarge.font
                maximumLength: 12
                onAccepted: dialog.verify()
            }
            PlainLabel {
                objectName: "twoFactorError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: dialog.controller ? dialog.controller.mfaError : ""
                font: Theme.text.bodySmall.font
                color: Theme.error
                wrapMode: Text.WordWrap
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "twoFactorCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "twoFactorVerify"
            enabled: !dialog.busy
            text: Texts.tr("verify", Texts.language)
            onClicked: dialog.verify()
        }
    }
}
