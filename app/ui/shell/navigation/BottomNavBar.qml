pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The bottom navigation of narrow windows: the main destinations, then "more", which opens the
// sheet of the remaining pages.
Rectangle {
    id: bar

    required property ShellController controller

    signal moreRequested()

    objectName: "bottomNavBar"
    implicitHeight: 64
    color: Theme.dark ? Theme.surface : Theme.pageBackground
    Accessible.role: Accessible.PageTabList
    Accessible.name: Texts.tr("navigation", Texts.language)

    Rectangle {
        width: parent.width
        height: 0.5
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.12)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Repeater {
            model: bar.controller.bottomItems.concat([{ route: "", icon: "more_horiz",
                selectedIcon: "more_horiz", labelKey: "nav_more", badge: false }])
            delegate: AbstractButton {
                id: entry
                required property int index
                required property var modelData
                readonly property bool selected: index === bar.controller.bottomIndex
                readonly property bool isMore: modelData.route === ""

                objectName: isMore ? "bottomItem_more" : "bottomItem_" + modelData.route.substring(1)
                Layout.fillWidth: true
                Layout.fillHeight: true
                PlainToolTip { text: Texts.tr(entry.modelData.labelKey, Texts.language); delay: 600 }
                // Named as the rail's entries are: a screen reader says where the button leads.
                Accessible.role: Accessible.Button
                Accessible.name: Texts.tr(modelData.labelKey, Texts.language)
                hoverEnabled: true
                onClicked: isMore ? bar.moreRequested() : bar.controller.goTo(modelData.route)

                contentItem: ColumnLayout {
                    spacing: 2
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        width: 52
                        height: 28
                        radius: 14
                        color: entry.selected ? Theme.fade(Theme.primary, 0.12) : "transparent"
                        MaterialIcon {
                            id: glyph
                            anchors.centerIn: parent
                            name: entry.selected ? entry.modelData.selectedIcon : entry.modelData.icon
                            color: entry.selected ? Theme.primary : Theme.fade(Theme.onSurface, 0.6)
                        }
                        CountBadge {
                            x: glyph.x + glyph.width - 6
                            y: glyph.y - 4
                            text: entry.modelData.badge ? bar.controller.pendingText : ""
                        }
                    }
                    NavLabel {
                        Layout.fillWidth: true
                        text: Texts.tr(entry.modelData.labelKey, Texts.language)
                        size: 11
                        weight: entry.selected ? Font.DemiBold : Font.Normal
                        color: entry.selected ? Theme.primaryInk : Theme.onSurface
                    }
                }
            }
        }
    }
}
