import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A row that opens another page: its icon, title (with a small tag when given) and an optional
// line under it, a help button when given, and a chevron.
AbstractButton {
    id: row

    property string iconName
    property color iconColor: Theme.primary
    property string title
    property string subtitle
    property string tag: ""
    property string helpTopicId: ""
    property AppRouter router: null
    property int indent: 0

    // A natural width of its own, not the content's: the content's follows the row's width
    // (the title is capped by it, lines wrap in it), so a row no layout sizes (inside a closed
    // group) fed its width back into itself and polished in a loop.
    implicitWidth: 360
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
            color: row.iconColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                PlainLabel {
                    Layout.fillWidth: !tagBox.visible
                    // From the row's own width, never from what the line holds (no layout loop).
                    Layout.maximumWidth: row.availableWidth - 22 - 24 - 24
                                         - (tagBox.visible ? tagBox.implicitWidth + 6 : 0)
                                         - (row.helpTopicId.length > 0 ? 38 : 0)
                    text: row.title
                    font: Theme.text.titleSmall.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
                Rectangle {
                    id: tagBox
                    visible: row.tag.length > 0
                    implicitWidth: tagLabel.implicitWidth + 12
                    implicitHeight: tagLabel.implicitHeight + 4
                    radius: 6
                    color: Theme.tertiaryContainer
                    PlainLabel {
                        id: tagLabel
                        anchors.centerIn: parent
                        text: row.tag
                        font.family: Theme.fontFamily
                        font.pixelSize: Math.round(10 * Theme.textScale)
                        font.weight: Font.Medium
                        color: Theme.onTertiaryContainer
                    }
                }
                Item { Layout.fillWidth: tagBox.visible }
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
