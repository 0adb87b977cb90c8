pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The search sources group: a switch per outside catalogue; with Google Books on, a warning
// while no key is stored and the advanced options holding the key field.
ColumnLayout {
    id: group

    required property SearchSourcesEditor editor

    objectName: "searchSourcesSettings"
    spacing: 6

    Repeater {
        model: group.editor.rows
        delegate: ModuleSwitchRow {
            required property var modelData
            objectName: "sourceSwitch_" + modelData.id
            Layout.fillWidth: true
            iconName: modelData.icon
            title: modelData.title
            tag: modelData.tagKey.length > 0 ? Texts.tr(modelData.tagKey, Texts.language) : ""
            subtitle: Texts.tr(modelData.descKey, Texts.language)
            value: modelData.value
            onToggledTo: on => group.editor.setSource(modelData.id, on)
        }
    }

    Rectangle {
        objectName: "googleKeyWarning"
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: group.editor.keyWarningShown
        implicitHeight: warningRow.implicitHeight + 20
        radius: 10
        color: Theme.fade("#FB8C00", Theme.dark ? 0.18 : 0.1)
        border.width: 1
        border.color: Theme.fade("#FB8C00", 0.35)
        RowLayout {
            id: warningRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 12; rightMargin: 12 }
            spacing: 10
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "info_outline"
                size: 20
                color: Theme.dark ? "#FFB74D" : "#E65100"
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("google_books_no_api_key_warning", Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.dark ? "#FFE0B2" : "#8A4B00"
                wrapMode: Text.WordWrap
            }
        }
    }

    GoogleBooksOptions {
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: group.editor.googleBooksOn
        editor: group.editor
    }
}
