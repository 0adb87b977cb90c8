pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The navigation rail of wide windows: labels under the icons, the selection as a tinted pill;
// a short window scrolls the rail instead of clipping it.
Rectangle {
    id: rail

    required property ShellController controller

    objectName: "navRail"
    implicitWidth: 88
    color: Theme.dark ? Theme.surface : Theme.pageBackground
    Accessible.role: Accessible.PageTabList
    Accessible.name: Texts.tr("navigation", Texts.language)

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 24)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            y: 12
            spacing: 4

            Repeater {
                model: rail.controller.railItems
                delegate: AbstractButton {
                    id: entry
                    required property int index
                    required property var modelData
                    readonly property bool selected: index === rail.controller.railIndex

                    objectName: "railItem_" + modelData.route.substring(1)
                    Layout.fillWidth: true
                    // Every entry as tall as the others: labels keep to one line.
                    Layout.preferredHeight: 64
                    hoverEnabled: true
                    Accessible.name: Texts.tr(modelData.labelKey, Texts.language)
                    onClicked: rail.controller.goTo(modelData.route)

                    contentItem: ColumnLayout {
                        spacing: 4
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            width: 56
                            height: 32
                            radius: 16
                            color: entry.selected ? Theme.fade(Theme.primary, 0.12)
                                 : entry.hovered ? Theme.fade(Theme.onSurface, 0.05) : "transparent"
                            MaterialIcon {
                                id: glyph
                                anchors.centerIn: parent
                                name: entry.selected ? entry.modelData.selectedIcon : entry.modelData.icon
                                color: entry.selected ? Theme.primaryInk : Theme.fade(Theme.onSurface, 0.6)
                            }
                            CountBadge {
                                x: glyph.x + glyph.width - 6
                                y: glyph.y - 4
                                text: entry.modelData.badge ? rail.controller.pendingText : ""
                            }
                        }
                        NavLabel {
                            Layout.fillWidth: true
                            Layout.leftMargin: 4
                            Layout.rightMargin: 4
                            text: Texts.tr(entry.modelData.labelKey, Texts.language)
                            size: entry.selected ? 14 : 12
                            weight: entry.selected ? Font.DemiBold : Font.Medium
                            // The current page in the primary colour, deepened until it reads;
                            // the others in the navigation's own text colour at 70 %.
                            color: entry.selected ? Theme.primaryInk : Theme.fade(Theme.onSurface, 0.7)
                            property bool colorsByDesign: !entry.selected
                        }
                    }
                }
            }
        }
    }
}
