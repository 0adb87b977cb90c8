import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A row of a settings card that opens to show more under it (closed at first).
ColumnLayout {
    id: row

    property string iconName
    property string title
    property bool open: false
    default property alias content: body.data

    spacing: 0

    AbstractButton {
        id: header
        objectName: row.objectName + "Header"
        Layout.fillWidth: true
        implicitHeight: 48
        leftPadding: 12
        rightPadding: 12
        hoverEnabled: true
        onClicked: row.open = !row.open
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        background: Rectangle {
            radius: 12
            color: Theme.fade(Theme.onSurface, header.hovered ? 0.05 : 0.0)
        }
        contentItem: RowLayout {
            spacing: 12
            MaterialIcon {
                name: row.iconName
                size: 22
                color: Theme.onSurfaceVariant
            }
            PlainLabel {
                Layout.fillWidth: true
                text: row.title
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            MaterialIcon {
                name: row.open ? "expand_less" : "expand_more"
                size: 22
                color: Theme.onSurfaceVariant
            }
        }
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.bottomMargin: 8
        visible: row.open
        spacing: 6
    }
}
