import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One line of the archive sheet: an icon, a title over a second line, and a text button.
Rectangle {
    id: row

    property string iconName
    property string title
    property string subtitle
    property string actionText
    property color accent: Theme.primary

    signal actionClicked()

    implicitHeight: Math.max(60, content.implicitHeight + 20)
    radius: 12
    color: Theme.fade(Theme.onSurface, Theme.dark ? 0.05 : 0.03)

    RowLayout {
        id: content
        anchors { fill: parent; leftMargin: 14; rightMargin: 6 }
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: Theme.fade(row.accent, Theme.dark ? 0.22 : 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: row.iconName
                size: 20
                color: row.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 1
            PlainLabel {
                Layout.fillWidth: true
                text: row.title
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.subtitle
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        ThemedButton {
            objectName: row.objectName + "Action"
            Layout.alignment: Qt.AlignVCenter
            kind: "text"
            text: row.actionText
            onClicked: row.actionClicked()
        }
    }
}
