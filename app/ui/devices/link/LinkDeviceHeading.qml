import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The icon, title and explanation at the top of each tab of the link-device page.
ColumnLayout {
    id: heading

    property string iconName
    property string title
    property string description
    property color tint: Theme.primary

    spacing: 10

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 6
        implicitWidth: 88
        implicitHeight: 88
        radius: 44
        color: Theme.fade(heading.tint, 0.12)
        Accessible.ignored: true
        Rectangle {
            anchors.centerIn: parent
            width: 64
            height: 64
            radius: 32
            color: Theme.fade(heading.tint, 0.16)
            MaterialIcon {
                anchors.centerIn: parent
                name: heading.iconName
                size: 34
                color: heading.tint
            }
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        text: heading.title
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    PlainLabel {
        Layout.fillWidth: true
        text: heading.description
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font: Theme.text.bodyMedium.font
        color: Theme.onSurfaceVariant
    }
}
