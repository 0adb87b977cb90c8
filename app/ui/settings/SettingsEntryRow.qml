import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A row that opens another page: its icon, title and an optional line under it, a help button
// when given, and a chevron.
AbstractButton {
    id: row

    property string iconName
    property string title
    property string subtitle
    property string helpTopicId: ""
    property AppRouter router: null
    property int indent: 0

    implicitHeight: Math.max(52, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12 + indent
    rightPadding: 8
    topPadding: 10
    bottomPadding: 10
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: title

    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: row.indent
        radius: 12
        color: Theme.fade(Theme.onSurface, row.down ? 0.08 : row.hovered ? 0.05 : 0.025)
    }

    contentItem: RowLayout {
        spacing: 12
        MaterialIcon {
            name: row.iconName
            size: 22
            color: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: row.title
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.subtitle
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        HelpAffordance {
            helpTopicId: row.helpTopicId
            router: row.router
        }
        MaterialIcon {
            name: "chevron_right"
            size: 22
            color: Theme.onSurfaceVariant
        }
    }
}
