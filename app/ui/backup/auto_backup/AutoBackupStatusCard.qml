import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// How old the last automatic backup is, at a glance: green, amber or red by its age. A tap opens
// the archive sheet.
ItemDelegate {
    id: card

    required property AutoBackupStatus status

    objectName: "autoBackupStatusCard"
    implicitHeight: Math.max(68, row.implicitHeight + 28)
    padding: 14
    leftPadding: 16
    Accessible.name: status ? status.title : ""
    onClicked: status.openSheet()

    Binding {
        target: card.status
        property: "darkTheme"
        value: Theme.dark
    }

    background: Rectangle {
        radius: 12
        color: card.status ? card.status.background : "transparent"
        border.width: 1
        border.color: card.status ? Theme.fade(card.status.foreground, 0.18) : "transparent"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: card.status ? card.status.foreground : "transparent"
            opacity: card.down ? 0.10 : card.hovered ? 0.05 : 0
        }
    }

    contentItem: RowLayout {
        id: row
        spacing: 14

        MaterialIcon {
            objectName: "autoBackupStatusIcon"
            Layout.alignment: Qt.AlignVCenter
            name: card.status ? card.status.iconName : ""
            size: 28
            color: card.status ? card.status.foreground : Theme.onSurface
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                objectName: "autoBackupStatusTitle"
                Layout.fillWidth: true
                text: card.status ? card.status.title : ""
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: card.status ? card.status.foreground : Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "autoBackupStatusSubtitle"
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.status ? card.status.subtitle : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: card.status ? Theme.fade(card.status.foreground, 0.85) : Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            name: "expand_more"
            color: card.status ? card.status.foreground : Theme.onSurfaceVariant
        }
    }
}
