import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Where a shared list comes from: a file or the clipboard, and the forms that are read.
ColumnLayout {
    id: sources

    signal pickFile()
    signal paste()

    spacing: 16

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        implicitWidth: 72
        implicitHeight: 72
        radius: 36
        color: Theme.fade(Theme.primary, Theme.dark ? 0.22 : 0.1)
        MaterialIcon {
            anchors.centerIn: parent
            name: "playlist_add"
            size: 36
            color: Theme.primary
        }
    }

    Label {
        Layout.fillWidth: true
        text: Texts.tr("import_choose_source", Texts.language)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 22
        font.bold: true
        color: Theme.onSurface
    }

    ThemedButton {
        objectName: "selectVellumoraFileButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        kind: "outlined"
        iconName: "folder_open"
        text: Texts.tr("select_vellumora_file", Texts.language)
        onClicked: sources.pickFile()
    }

    ThemedButton {
        objectName: "pasteFromClipboardButton"
        Layout.fillWidth: true
        Layout.preferredHeight: 52
        kind: "outlined"
        iconName: "content_paste"
        text: Texts.tr("paste_from_clipboard", Texts.language)
        onClicked: sources.paste()
    }

    Rectangle {
        objectName: "supportedFormatsCard"
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: formats.implicitHeight + 32
        radius: 16
        color: Theme.fade(Theme.primary, Theme.dark ? 0.12 : 0.05)
        border.width: 1
        border.color: Theme.fade(Theme.primary, 0.2)
        RowLayout {
            anchors { fill: parent; margins: 16 }
            spacing: 12
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "info_outline"
                size: 22
                color: Theme.primary
            }
            ColumnLayout {
                id: formats
                Layout.fillWidth: true
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    text: Texts.tr("import_supported_formats", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.titleSmall.font
                    color: Theme.onSurface
                }
                Repeater {
                    model: [Texts.tr("import_format_list_files", Texts.language),
                        Texts.tr("import_format_yaml_files", Texts.language),
                        Texts.tr("import_format_clipboard", Texts.language)]
                    delegate: Label {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
