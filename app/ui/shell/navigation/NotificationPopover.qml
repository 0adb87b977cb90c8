pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The latest five notifications under the bell; a tile opens its page on top, the footer the
// full notification centre.
AppPopover {
    id: popover

    required property ShellController controller
    readonly property var state: controller.notifications
    readonly property color accent: Theme.design.headerGradient.from

    objectName: "notificationPopover"
    x: parent ? parent.width - width - 8 : 0
    y: 64
    onAboutToShow: controller.popoverOpened()

    contentItem: ColumnLayout {
        spacing: 0

        HeaderGradient {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 12 }
                spacing: 8
                MaterialIcon { name: "notifications"; size: 18; color: "white" }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("notifications_title", Texts.language)
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                }
                AbstractButton {
                    objectName: "popoverMarkAllRead"
                    visible: popover.state.unreadCount > 0
                    padding: 6
                    leftPadding: 10
                    rightPadding: 10
                    onClicked: popover.controller.markAllRead()
                    background: Rectangle { radius: 8; color: Qt.rgba(1, 1, 1, 0.2) }
                    contentItem: PlainLabel {
                        text: Texts.tr("notifications_mark_all_read", Texts.language)
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 20
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            padding: 0
            visible: popover.state.isLoading
            running: visible
        }
        ColumnLayout {
            objectName: "popoverEmpty"
            Layout.fillWidth: true
            Layout.margins: 28
            visible: !popover.state.isLoading && popover.controller.popoverTiles.length === 0
            spacing: 8
            MaterialIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "notifications_none"
                size: 32
                color: Theme.fade(Theme.onSurfaceVariant, 0.5)
            }
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: Texts.tr("notifications_empty", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
            }
        }
        Repeater {
            model: popover.state.isLoading ? [] : popover.controller.popoverTiles
            delegate: ColumnLayout {
                id: tile
                required property int index
                required property var modelData
                Layout.fillWidth: true
                spacing: 0

                ItemDelegate {
                    objectName: "popoverTile"
                    Layout.fillWidth: true
                    padding: 12
                    leftPadding: 16
                    rightPadding: 16
                    onClicked: {
                        popover.close()
                        popover.controller.notificationTapped(tile.modelData.id)
                    }
                    background: Rectangle {
                        color: tile.modelData.unread ? Theme.fade(popover.accent, 0.06) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            width: 30
                            height: 30
                            radius: 8
                            color: Theme.fade(popover.accent, 0.12)
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: tile.modelData.icon
                                size: 16
                                color: Theme.dark ? Theme.primary : popover.accent
                            }
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: tile.modelData.text
                            maximumLineCount: 2
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: tile.modelData.unread ? Font.DemiBold : Font.Normal
                            color: Theme.onSurface
                        }
                        PlainLabel {
                            Layout.alignment: Qt.AlignTop
                            Layout.leftMargin: -2
                            text: tile.modelData.time
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: Theme.fade(Theme.onSurfaceVariant, 0.7)
                        }
                    }
                }
                Rectangle {
                    visible: tile.index < popover.controller.popoverTiles.length - 1
                    Layout.fillWidth: true
                    Layout.leftMargin: 46
                    Layout.preferredHeight: 1
                    color: Theme.divider.color
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider.color
        }
        ItemDelegate {
            objectName: "popoverSeeAll"
            Layout.fillWidth: true
            onClicked: {
                popover.close()
                popover.controller.openOnTop("/notifications")
            }
            contentItem: PlainLabel {
                text: Texts.tr("notifications_see_all", Texts.language)
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.dark ? Theme.primary : popover.accent
            }
        }
    }
}
