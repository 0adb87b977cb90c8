import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One notification: its icon on a badge tinted with the category colour, the title (bold while
// unread, shown as plain text), its age and a close button. Swiping towards the start dismisses.
SwipeDelegate {
    id: tile

    required property int notificationId
    required property string title
    required property string iconName
    required property string accent
    required property string timeText
    required property bool unread
    readonly property color accentColor: Theme[accent] !== undefined ? Theme[accent] : Theme.outline

    signal tapped(int id)
    signal dismissed(int id)

    objectName: "notificationTile_" + notificationId
    padding: 0
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    onClicked: tapped(notificationId)
    swipe.onCompleted: dismissed(notificationId)

    background: Rectangle {
        color: tile.unread ? Theme.fade(tile.accentColor, 0.06)
                           : tile.hovered ? Theme.fade(Theme.onSurface, 0.04) : "transparent"
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 72 }
            height: 1
            color: Theme.divider.color
        }
    }

    swipe.right: Rectangle {
        width: parent.width
        height: parent.height
        color: Theme.error
        MaterialIcon {
            anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
            name: "delete"
            color: "white"
        }
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            Layout.leftMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            Layout.alignment: Qt.AlignVCenter
            width: 42
            height: 42
            radius: 21
            color: Theme.fade(tile.accentColor, 0.15)
            MaterialIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: 22
                color: tile.accentColor
            }
        }
        PlainLabel {
            objectName: "notificationTitle"
            Layout.fillWidth: true
            text: tile.title
            // Names of books and people: two lines at most, then the ellipsis.
            property bool elidesByDesign: true
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            font.family: Theme.text.bodyLarge.font.family
            font.pixelSize: Theme.text.bodyLarge.font.pixelSize
            font.weight: tile.unread ? Font.DemiBold : Font.Normal
            color: Theme.onSurface
        }
        PlainLabel {
            objectName: "notificationTime"
            text: tile.timeText
            font: Theme.text.labelMedium.font
            // An unread time in the category's hue, deep enough to read on the row's tint.
            color: tile.unread ? Theme.readableOn(tile.accentColor, Theme.fade(tile.accentColor, 0.06))
                               : Theme.onSurfaceVariant
        }
        ToolButton {
            objectName: "notificationDismiss"
            Layout.rightMargin: 4
            Accessible.name: Texts.tr("notifications_dismiss", Texts.language)
            contentItem: MaterialIcon { name: "close"; size: 18; color: Theme.onSurfaceVariant }
            onClicked: tile.dismissed(tile.notificationId)
        }
    }
}
