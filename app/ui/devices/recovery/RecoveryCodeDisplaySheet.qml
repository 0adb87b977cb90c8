import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The hub recovery code of this library: what it is for, the code with its copy button, what it
// covers and what it does not, and where to keep it.
ColumnLayout {
    id: body

    property RecoveryCodeDisplayController controller: null

    objectName: "recoveryCodeDisplaySheet"
    spacing: 16

    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: Texts.tr("recovery_code_display_title", Texts.language)
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: Texts.tr("recovery_code_display_explanation", Texts.language)
        font: Theme.text.bodyMedium.font
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Rectangle {
        objectName: "recoveryCodeBox"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        implicitHeight: 72
        radius: 14
        color: Theme.fade(Theme.primary, Theme.dark ? 0.18 : 0.08)
        border.width: 1
        border.color: Theme.fade(Theme.primary, 0.3)
        RowLayout {
            anchors { fill: parent; leftMargin: 16; rightMargin: 8 }
            spacing: 8
            TextEdit {
                objectName: "recoveryCodeText"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                text: body.controller ? body.controller.code : ""
                horizontalAlignment: TextEdit.AlignHCenter
                font.family: "monospace"
                font.pixelSize: 22
                font.bold: true
                font.letterSpacing: 3
                color: Theme.onSurface
            }
            ToolButton {
                objectName: "recoveryCodeCopy"
                PlainToolTip { text: Texts.tr("recovery_code_copy", Texts.language) }
                Accessible.name: Texts.tr("recovery_code_copy", Texts.language)
                contentItem: MaterialIcon { name: "content_copy"; size: 22; color: Theme.primary }
                onClicked: body.controller.copy()
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        implicitHeight: scope.implicitHeight + 24
        radius: 12
        color: Theme.fade(Theme.onSurface, Theme.dark ? 0.08 : 0.04)
        RowLayout {
            id: scope
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 14; rightMargin: 14 }
            spacing: 12
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "info"
                size: 20
                color: Theme.primary
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("recovery_code_scope_covers", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("recovery_code_scope_excludes", Texts.language)
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 24
        text: Texts.tr("recovery_code_save_advice", Texts.language)
        font: Theme.text.bodySmall.font
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
