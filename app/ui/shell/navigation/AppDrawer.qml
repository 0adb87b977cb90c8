pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The side drawer of narrow windows without the bottom bar.
Drawer {
    id: drawer

    required property ShellController controller

    objectName: "appDrawer"
    parent: Overlay.overlay
    width: Math.min(304, parent ? parent.width * 0.85 : 304)
    height: parent ? parent.height : 0
    modal: true
    dim: true
    background: Rectangle {
        color: Theme.surface
        Accessible.role: Accessible.Pane
        Accessible.name: Texts.tr("navigation", Texts.language)
    }

    function tap(route) {
        drawer.close()
        drawer.controller.drawerEntryTapped(route)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 2

            HeaderGradient {
                Layout.fillWidth: true
                Layout.preferredHeight: 148
                ColumnLayout {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 20 }
                    spacing: 8
                    PlainLabel {
                        text: "Vellumora"
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 24
                        font.bold: true
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("app_subtitle", Texts.language)
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        wrapMode: Text.WordWrap
                    }
                }
            }
            Item { Layout.preferredHeight: 6 }

            Repeater {
                model: drawer.controller.drawerItems
                delegate: ColumnLayout {
                    id: item
                    required property var modelData
                    property bool expanded: modelData.highlighted
                    Layout.fillWidth: true
                    spacing: 2

                    Rectangle {
                        visible: item.modelData.divider
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        Layout.preferredHeight: 1
                        color: Theme.divider.color
                    }
                    DrawerEntry {
                        visible: !item.modelData.divider
                        entry: item.modelData
                        trailingIcon: item.modelData.children.length > 0
                                      ? (item.expanded ? "expand_less" : "expand_more") : ""
                        onClicked: item.modelData.children.length > 0
                                   ? item.expanded = !item.expanded : drawer.tap(item.modelData.route)
                    }
                    Repeater {
                        model: item.expanded ? item.modelData.children : []
                        delegate: DrawerEntry {
                            required property var modelData
                            entry: modelData
                            indent: 24
                            onClicked: drawer.tap(modelData.route)
                        }
                    }
                }
            }
        }
    }
}
