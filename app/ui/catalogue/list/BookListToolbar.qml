pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The row above the books: the view switch, the shelf pill, the sort chip with its menu, the
// status chip with its menu, the reset chip and the count; it scrolls sideways when narrow.
// Narrow (a phone's width), the chips go without their leading icons and the count shows its
// number only, so the whole row, the count last, fits in 400 pixels.
Flickable {
    id: bar

    required property BookListController controller
    readonly property bool compact: width < 520
    readonly property int edge: compact ? 12 : 20

    implicitHeight: 56
    contentWidth: row.implicitWidth + 2 * edge
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    // Under the 40 px row there is room for the bar: a row wider than the window (a long count,
    // the reset chip) shows that it goes on.
    ScrollBar.horizontal: RowScrollBar {}

    RowLayout {
        id: row
        x: bar.edge
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Rectangle { // the view switch
            implicitWidth: modes.implicitWidth + 8
            implicitHeight: 40
            radius: 12
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.08)
            Row {
                id: modes
                anchors.centerIn: parent
                spacing: 2
                Repeater {
                    model: [{ mode: "coverGrid", icon: "grid_view", key: "view_mode_covers" },
                            { mode: "spineShelf", icon: "view_week", key: "view_mode_shelf" },
                            { mode: "list", icon: "view_agenda", key: "view_list" }]
                    delegate: AbstractButton {
                        id: modeButton
                        required property var modelData
                        readonly property bool current: bar.controller.viewMode === modelData.mode
                        objectName: "viewMode_" + modelData.mode
                        Accessible.role: Accessible.Button
                        Accessible.name: Texts.tr(modelData.key, Texts.language)
                        width: bar.compact ? 32 : 36
                        height: 32
                        scale: pressed ? 0.95 : 1.0
                        onClicked: bar.controller.setViewMode(modelData.mode)
                        background: Rectangle {
                            radius: 9
                            color: modeButton.current ? Theme.primary : "transparent"
                        }
                        contentItem: MaterialIcon {
                            name: modeButton.modelData.icon
                            size: 20
                            color: modeButton.current ? "white" : Theme.fade(Theme.onSurface, 0.55)
                        }
                    }
                }
            }
        }
        Item { implicitWidth: 6 }
        AbstractButton { // the shelf pill
            id: pill
            objectName: "shelfPill"
            visible: bar.controller.selectedTag.length > 0
            Layout.rightMargin: 6
            implicitHeight: 32
            implicitWidth: pillRow.implicitWidth + 20
            scale: pressed ? 0.95 : 1.0
            onClicked: bar.controller.tapShelfPill()
            background: Rectangle { radius: 16; color: "#E53935" }
            contentItem: RowLayout {
                id: pillRow
                spacing: 4
                MaterialIcon { name: "close"; size: 16; color: "white" }
                PlainLabel {
                    text: "#" + bar.controller.selectedTag
                    color: "white"
                    font: Theme.text.labelLarge.font
                }
            }
        }
        ToolbarChip {
            id: sortChip
            objectName: "sortChip"
            visible: !bar.controller.isReordering
            compact: bar.compact
            iconName: bar.compact ? "" : "sort"
            trailingIcon: bar.controller.sortAscending ? "arrow_downward" : "arrow_upward"
            text: bar.controller.sortFieldLabel
            Accessible.role: Accessible.Button
            Accessible.name: bar.controller.sortAccessibleName
            onClicked: sortMenu.popup(sortChip, 0, 40)
            PlainToolTip {
                objectName: "sortChipTip"
                text: bar.controller.sortTooltip
                visible: sortChip.hovered
            }
        }
        Item { implicitWidth: 4 }
        ToolbarChip {
            id: statusChip
            objectName: "statusChip"
            compact: bar.compact
            iconName: bar.compact ? "" : "filter_list"
            trailingIcon: "arrow_drop_down"
            highlighted: bar.controller.selectedStatus.length > 0
            text: bar.controller.statusLabel
            onClicked: statusMenu.popup(statusChip, 0, 40)
        }
        ToolbarChip {
            objectName: "resetFiltersChip"
            visible: bar.controller.hasFilters
            Layout.leftMargin: 8
            iconName: "clear_all"
            accent: "#E53935"
            tinted: true
            text: Texts.tr("reset_filters", Texts.language)
            onClicked: bar.controller.resetAllFilters()
        }
        ToolbarChip {
            objectName: "countChip"
            visible: bar.controller.shownCount > 0
            Layout.leftMargin: bar.compact ? 6 : 8
            compact: bar.compact
            iconName: "menu_book"
            tinted: true
            enabled: false
            text: bar.compact ? Texts.count(bar.controller.shownCount, Texts.language)
                              : bar.controller.countLabel
            Accessible.name: bar.controller.countLabel
        }
    }

    Menu {
        id: sortMenu
        objectName: "sortMenu"
        Instantiator {
            model: bar.controller.sortMenu
            onObjectAdded: (index, object) => sortMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => sortMenu.removeItem(object)
            delegate: MenuItem {
                id: sortItem
                required property var modelData
                objectName: "sort_" + modelData.action
                height: 48
                onTriggered: bar.controller.chooseSort(modelData.action)
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon { name: sortItem.modelData.icon; size: 20; color: Theme.primary }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: sortItem.modelData.label
                        font.weight: sortItem.modelData.checked ? Font.DemiBold : Font.Normal
                        color: Theme.onSurface
                    }
                    MaterialIcon {
                        visible: sortItem.modelData.checked
                        name: "check"
                        size: 18
                        color: Theme.primary
                    }
                }
            }
        }
    }

    Menu {
        id: statusMenu
        objectName: "statusMenu"
        Instantiator {
            model: bar.controller.statusMenu
            onObjectAdded: (index, object) => statusMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => statusMenu.removeItem(object)
            delegate: MenuItem {
                id: statusItem
                required property var modelData
                readonly property bool isHeader: modelData.header === true
                readonly property color tone: modelData.primary ? Theme.primary
                                              : (modelData.color !== undefined ? modelData.color
                                                                               : Theme.onSurface)
                objectName: "status_" + modelData.value
                enabled: !isHeader
                height: isHeader ? 32 : 48
                onTriggered: bar.controller.chooseStatus(modelData.value)
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon {
                        visible: !statusItem.isHeader
                        name: statusItem.modelData.icon || ""
                        size: 20
                        color: statusItem.modelData.selected || statusItem.modelData.alwaysColoured
                               ? statusItem.tone : Theme.onSurfaceVariant
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: statusItem.modelData.label
                        font.pixelSize: statusItem.isHeader ? 11 : 14
                        font.bold: statusItem.isHeader || statusItem.modelData.selected
                        color: statusItem.isHeader ? Theme.fade(Theme.onSurface, 0.38)
                               : statusItem.modelData.selected ? statusItem.tone : Theme.onSurface
                    }
                    MaterialIcon {
                        visible: statusItem.modelData.primary === true && statusItem.modelData.selected
                        name: "check"
                        size: 18
                        color: Theme.primary
                    }
                }
            }
        }
    }
}
