import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// A setting that is on or off: its icon, its title (with a help button and a small tag when
// given) over a line on what it does, and the switch. The switch shows `value` only: moving it
// asks for the change, and it moves once the setting has changed.
AbstractButton {
    id: row

    property string iconName
    property string title
    property string subtitle
    property bool value
    property string tag: ""
    property string helpTopicId: ""
    property AppRouter router: null
    property int indent: 0

    signal toggledTo(bool on)

    // A natural width of its own, not the content's: the content's follows the row's width
    // (the title is capped by it, lines wrap in it), so a row no layout sizes (inside a closed
    // group) fed its width back into itself and polished in a loop.
    implicitWidth: 360
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 12 + indent
    rightPadding: 6
    topPadding: 10
    bottomPadding: 10
    hoverEnabled: true
    onClicked: toggledTo(!value)
    Accessible.role: Accessible.CheckBox
    Accessible.checked: value
    Accessible.name: title

    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: row.indent
        radius: 12
        color: row.value ? Theme.fade(Theme.primary, Theme.dark ? 0.10 : 0.05)
                         : Theme.fade(Theme.onSurface, row.hovered ? 0.05 : 0.025)
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    contentItem: RowLayout {
        spacing: 12

        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            name: row.iconName
            size: 22
            color: row.value ? Theme.primary : Theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                PlainLabel {
                    // From the row's own width, never from what the line holds (no layout loop).
                    Layout.maximumWidth: row.availableWidth - 22 - 24 - toggle.implicitWidth
                                         - (tagBox.visible ? tagBox.implicitWidth + 6 : 0)
                                         - (help.visible ? 38 : 0)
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
                    color: Qt.rgba(0.38, 0.49, 0.55, 0.15)
                    PlainLabel {
                        id: tagLabel
                        anchors.centerIn: parent
                        text: row.tag
                        font.family: Theme.fontFamily
                        font.pixelSize: Math.round(10 * Theme.textScale)
                        font.bold: true
                        color: Theme.dark ? "#B0BEC5" : "#607D8B"
                    }
                }
                HelpAffordance {
                    id: help
                    helpTopicId: row.helpTopicId
                    router: row.router
                }
                Item { Layout.fillWidth: true }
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
        Switch {
            id: toggle
            objectName: row.objectName + "Switch"
            Layout.alignment: Qt.AlignVCenter
            checkable: false
            checked: row.value
            Material.accent: Theme.primary
            onClicked: row.toggledTo(!row.value)
            Accessible.ignored: true
        }
    }
}
