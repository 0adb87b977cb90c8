import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One group of the settings page: a card whose header (icon, title, chevron) opens and closes
// the rows under it. Shown while the page's search finds the group; the rows stay built while
// closed, so opening and searching never rebuild them.
Rectangle {
    id: group

    required property SettingsController controller
    required property string groupId
    // A help button beside the title, for this topic.
    property string helpTopicId: ""
    property AppRouter router: null
    default property alias content: rows.data

    readonly property var info: controller ? controller.groupInfo(groupId) : ({})
    readonly property bool expanded: controller !== null && controller.groupExpanded[groupId] === true

    objectName: "settingsGroup_" + groupId
    visible: controller !== null && controller.groupShown[groupId] === true
    implicitHeight: layout.implicitHeight
    radius: 16
    color: Theme.card.background
    border.width: Theme.card.borderWidth
    border.color: Theme.card.borderColor
    clip: true

    ColumnLayout {
        id: layout
        anchors { left: parent.left; right: parent.right }
        spacing: 0

        AbstractButton {
            id: header
            objectName: "settingsGroupHeader_" + group.groupId
            Layout.fillWidth: true
            implicitHeight: 60
            leftPadding: 14
            rightPadding: 10
            hoverEnabled: true
            Accessible.role: Accessible.Heading
            Accessible.name: Texts.tr(group.info.titleKey || "", Texts.language)
            onClicked: group.controller.setGroupExpanded(group.groupId, !group.expanded)

            background: Rectangle {
                color: header.hovered ? Theme.fade(Theme.onSurface, 0.04) : "transparent"
                // A closed group's outline is its card's border, in the themes' fixed card colours.
                property bool colorsByDesign: true
            }
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 10
                    color: Theme.fade(Theme.primary, Theme.dark ? 0.22 : 0.12)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: group.info.icon || ""
                        size: 20
                        color: Theme.primary
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr(group.info.titleKey || "", Texts.language)
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.round(16 * Theme.textScale)
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                HelpAffordance {
                    helpTopicId: group.helpTopicId
                    router: group.router
                }
                MaterialIcon {
                    name: "expand_more"
                    size: 24
                    color: Theme.onSurfaceVariant
                    rotation: group.expanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 200 } }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            visible: group.expanded
            color: Theme.divider.color
        }

        ColumnLayout {
            id: rows
            objectName: "settingsGroupRows_" + group.groupId
            Layout.fillWidth: true
            Layout.margins: 14
            Layout.topMargin: 12
            visible: group.expanded
            spacing: 8
        }
    }
}
