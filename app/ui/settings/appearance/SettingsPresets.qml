pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The three presets: a heading, a line on what they do, and a tile each; a tile applies its
// preset (the others wait until it is done).
ColumnLayout {
    id: block

    required property SettingsController controller

    objectName: "settingsPresets"
    spacing: 6

    PlainLabel {
        Layout.fillWidth: true
        text: Texts.tr("quick_presets", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(20 * Theme.textScale)
        font.weight: Font.Bold
        color: Theme.dark ? "white" : Theme.onSurface
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
    }
    PlainLabel {
        Layout.fillWidth: true
        text: Texts.tr("quick_presets_desc", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(14 * Theme.textScale)
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.7) : Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 10
        Repeater {
            model: block.controller ? block.controller.presets : []
            delegate: ChoiceTile {
                required property var modelData
                objectName: "settingsPreset_" + modelData.name
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                accent: modelData.color
                tinted: true
                iconName: modelData.icon
                label: Texts.tr(modelData.labelKey, Texts.language)
                onClicked: block.controller.applyPreset(modelData.name)
            }
        }
    }
}
