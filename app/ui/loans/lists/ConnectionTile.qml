import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A library asking to connect: who it is, where it answers, and the two answers.
LoansCard {
    id: tile

    required property string key
    required property string name
    required property string url

    signal accepted(string key)
    signal rejected(string key)

    objectName: key
    implicitHeight: 76
    radius: 14

    RowLayout {
        anchors { fill: parent; leftMargin: 14; rightMargin: 8 }
        spacing: 14

        Rectangle {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 22
            color: Theme.fade(Theme.primary, 0.12)
            MaterialIcon { anchors.centerIn: parent; name: "person_add"; size: 22; color: Theme.primary }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                objectName: "connectionName"
                Layout.fillWidth: true
                text: tile.name
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: text.length > 0
                text: tile.url
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                elide: Text.ElideMiddle
            }
        }
        ToolButton {
            objectName: "acceptConnection"
            PlainToolTip { text: Texts.tr("tooltip_accept", Texts.language) }
            Accessible.name: Texts.tr("tooltip_accept", Texts.language)
            contentItem: MaterialIcon { name: "check_circle"; size: 28; color: "#43A047" }
            onClicked: tile.accepted(tile.key)
        }
        ToolButton {
            objectName: "rejectConnection"
            PlainToolTip { text: Texts.tr("tooltip_reject", Texts.language) }
            Accessible.name: Texts.tr("tooltip_reject", Texts.language)
            contentItem: MaterialIcon { name: "cancel"; size: 28; color: "#E53935" }
            onClicked: tile.rejected(tile.key)
        }
    }
}
