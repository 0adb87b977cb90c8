import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One shelf of the tree: expander, icon, name with the search match, own count, selection mark.
ItemDelegate {
    id: row

    required property int index
    required property var tagId
    required property string beforeMatch
    required property string match
    required property string afterMatch
    required property int depth
    required property bool hasChildren
    required property bool expanded
    required property bool selected
    required property var count

    signal tapped()
    signal expanderTapped()

    objectName: "tagRow_" + beforeMatch + match + afterMatch
    leftPadding: depth * 24 + 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    onClicked: tapped()
    Accessible.name: beforeMatch + match + afterMatch
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        color: row.selected ? Theme.primaryContainer
                            : row.hovered ? Theme.fade(Theme.onSurface, 0.04) : "transparent"
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.fade(Theme.outlineVariant, 0.6)
        }
    }

    contentItem: RowLayout {
        spacing: 8

        Item {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            ToolButton {
                objectName: "tagExpander"
                anchors.fill: parent
                visible: row.hasChildren
                padding: 0
                onClicked: row.expanderTapped()
                contentItem: MaterialIcon {
                    name: "chevron_right"
                    size: 20
                    color: Theme.onSurfaceVariant
                    rotation: row.expanded ? 90 : 0
                    Behavior on rotation { NumberAnimation { duration: 200 } }
                }
            }
        }
        MaterialIcon {
            name: row.hasChildren ? "folder_open" : "label_outline"
            size: 20
            color: row.selected ? Theme.primary : Theme.onSurfaceVariant
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            PlainLabel {
                text: row.beforeMatch
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodyLarge.font.pixelSize
                font.weight: row.selected ? Font.DemiBold : Font.Normal
                color: row.selected ? Theme.primary : Theme.onSurface
            }
            PlainLabel {
                objectName: "tagMatch"
                visible: row.match.length > 0
                text: row.match
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodyLarge.font.pixelSize
                font.weight: Font.Bold
                color: Theme.onPrimaryContainer
                background: Rectangle { radius: 3; color: Theme.primaryContainer }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: row.afterMatch
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodyLarge.font.pixelSize
                font.weight: row.selected ? Font.DemiBold : Font.Normal
                color: row.selected ? Theme.primary : Theme.onSurface
            }
        }
        PlainLabel {
            Layout.minimumWidth: 28
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            horizontalAlignment: Text.AlignHCenter
            text: Texts.count(row.count, Texts.language)
            font: Theme.text.labelMedium.font
            color: Theme.onSurfaceVariant
            background: Rectangle { radius: 11; color: Theme.fade(Theme.onSurface, 0.07) }
        }
        MaterialIcon {
            objectName: "tagSelectionMark"
            name: row.selected ? "check_circle" : "radio_button_unchecked"
            size: 22
            color: row.selected ? Theme.primary : Theme.fade(Theme.onSurfaceVariant, 0.6)
        }
    }
}
