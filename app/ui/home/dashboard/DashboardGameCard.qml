import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One game of the dashboard: {id, title, subtitle, icon, route}.
ScaleOnTap {
    id: root

    required property var game

    objectName: "dashboardGame_" + game.id
    // Two lines of subtitle on a phone: the card grows with them.
    implicitHeight: Math.max(80, texts.implicitHeight + 32)

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        border.color: Theme.fade(Theme.primary, 0.2)
        RowLayout {
            anchors { fill: parent; margins: 16 }
            spacing: 16
            Rectangle {
                width: 48; height: 48; radius: 12
                color: Theme.fade(Theme.primary, 0.12)
                MaterialIcon { anchors.centerIn: parent; name: root.game.icon; color: Theme.primary }
            }
            ColumnLayout {
                id: texts
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: root.game.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    text: root.game.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.onSurfaceVariant
                }
            }
            MaterialIcon { name: "chevron_right"; color: Theme.onSurfaceVariant }
        }
    }
}
