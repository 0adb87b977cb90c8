pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// The appearance group: a tile per theme, the text size in five steps, and whether narrow
// windows navigate with a bottom bar or a side menu. Every choice applies at once.
ColumnLayout {
    id: group

    required property SettingsController controller

    objectName: "appearanceSettings"
    spacing: 0

    RowLayout {
        objectName: "themeTiles"
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: group.controller.themeTiles
            delegate: ChoiceTile {
                required property var modelData
                objectName: "themeTile_" + modelData.id
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                accent: modelData.accent
                selected: modelData.selected
                label: Texts.tr(modelData.nameKey, Texts.language)
                onClicked: group.controller.chooseTheme(modelData.id)
                swatch: true
                swatchTop: modelData.top
                swatchBottom: modelData.bottom
            }
        }
    }

    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 24
        text: Texts.tr("text_size", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(16 * Theme.textScale)
        font.weight: Font.DemiBold
        color: Theme.onSurface
    }
    Rectangle {
        objectName: "textSizeBox"
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: sizeColumn.implicitHeight + 24
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Theme.divider.color

        ColumnLayout {
            id: sizeColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                PlainLabel {
                    Layout.preferredWidth: 56
                    horizontalAlignment: Text.AlignHCenter
                    text: "Aa"
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.round(24 * group.controller.textSizePreview)
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
                PlainLabel {
                    objectName: "textSizeLabel"
                    Layout.fillWidth: true
                    text: Texts.tr(group.controller.textSizeLabelKey, Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            Slider {
                objectName: "textSizeSlider"
                Layout.fillWidth: true
                from: 0
                to: 4
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: group.controller.textSizeStep
                Material.accent: Theme.primary
                Accessible.name: Texts.tr("text_size", Texts.language)
                onMoved: group.controller.chooseTextSizeStep(Math.round(value))
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                PlainLabel {
                    text: "A"
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
                Item { Layout.fillWidth: true }
                PlainLabel {
                    text: "A"
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 24
        text: Texts.tr("nav_style_label", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(13 * Theme.textScale)
        font.weight: Font.DemiBold
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.7) : "#616161"
        wrapMode: Text.WordWrap
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 2
        text: Texts.tr("nav_style_desc", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(12 * Theme.textScale)
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.54) : "#9E9E9E"
        wrapMode: Text.WordWrap
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 10
        spacing: 12
        ChoiceTile {
            objectName: "navStyleSideMenu"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            selected: !group.controller.bottomNavEnabled
            iconName: "menu"
            label: Texts.tr("nav_style_side_menu", Texts.language)
            onClicked: group.controller.chooseBottomNav(false)
        }
        ChoiceTile {
            objectName: "navStyleBottomBar"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            selected: group.controller.bottomNavEnabled
            iconName: "call_to_action"
            label: Texts.tr("nav_style_bottom_bar", Texts.language)
            onClicked: group.controller.chooseBottomNav(true)
        }
    }
}
