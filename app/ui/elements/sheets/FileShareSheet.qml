import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The body of the desktop's share sheet for a file: the file's name and subject, then "Save as…"
// (a save dialog on the documents folder) and "Copy list text".
ColumnLayout {
    id: body

    property FileShareSheetController controller: null

    objectName: "fileShareSheet"
    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        spacing: 14
        Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 14
            color: Theme.fade(Theme.primary, Theme.dark ? 0.22 : 0.1)
            MaterialIcon { anchors.centerIn: parent; name: "description"; size: 26; color: Theme.primary }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: Texts.tr("share_list_title", Texts.language)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.text.titleLarge.font
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "fileShareName"
                Layout.fillWidth: true
                text: body.controller ? body.controller.fileName : ""
                elide: Text.ElideMiddle
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
            }
        }
    }

    ThemedButton {
        objectName: "fileShareSaveAs"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.preferredHeight: 52
        iconName: "save_alt"
        text: Texts.tr("share_save_as", Texts.language)
        onClicked: saveDialog.open()
    }

    ThemedButton {
        objectName: "fileShareCopyText"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 24
        Layout.preferredHeight: 52
        kind: "outlined"
        iconName: "content_copy"
        text: Texts.tr("share_copy_list_text", Texts.language)
        onClicked: body.controller.copyText()
    }

    FilePickerDialog {
        id: saveDialog
        mode: "save"
        currentFile: body.controller ? body.controller.suggestedFile : ""
        currentFolder: body.controller ? body.controller.suggestedFolder : ""
        nameFilters: ["Reading lists (*.vellumora.yml *.yml *.yaml)"]
        onPicked: file => body.controller.saveTo(file)
    }
}
