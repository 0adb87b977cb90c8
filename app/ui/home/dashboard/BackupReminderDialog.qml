import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// After a significant update: export the catalogue now or later. Only its buttons close it;
// `finished("later")` or `finished("export")`.
Dialog {
    id: dialog

    property string choice: "later"
    signal finished(string value)

    objectName: "backupReminderDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    modal: true
    closePolicy: Popup.NoAutoClose
    onClosed: finished(choice)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    background: Rectangle { radius: 20; color: Theme.surface }

    contentItem: ColumnLayout {
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "backup"
            size: 48
            color: "#EF6C00"
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("backup_reminder_title", Texts.language)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("backup_reminder_message", Texts.language)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: tip.implicitHeight + 20
            radius: 10
            color: Qt.rgba(0.94, 0.42, 0, 0.10)
            border.color: Qt.rgba(0.94, 0.42, 0, 0.30)
            RowLayout {
                id: tip
                anchors { fill: parent; margins: 10 }
                spacing: 8
                MaterialIcon { name: "info"; size: 18; color: "#EF6C00" }
                Label {
                    Layout.fillWidth: true
                    text: Texts.tr("backup_reminder_tip", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.bodySmall.font
                    // Orange, deep (or light) enough to read on the tip's tint.
                    color: Theme.readableOn("#E65100",
                                            Qt.tint(Theme.surface, Qt.rgba(0.94, 0.42, 0, 0.10)))
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
    // Right-aligned; the second button wraps under the first when a language needs the room.
    footer: Flow {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        topPadding: 4
        ThemedButton {
            objectName: "backupReminderExport"
            kind: "filled"
            iconName: "download"
            text: Texts.tr("backup_reminder_export", Texts.language)
            onClicked: { dialog.choice = "export"; dialog.close() }
        }
        ThemedButton {
            objectName: "backupReminderLater"
            kind: "text"
            text: Texts.tr("backup_reminder_later", Texts.language)
            onClicked: { dialog.choice = "later"; dialog.close() }
        }
    }
}
