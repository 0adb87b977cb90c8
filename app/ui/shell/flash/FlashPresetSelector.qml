pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The body of the presets flash: reader, librarian or bookseller, as three cards side by side
// when there is room, else as a list.
ColumnLayout {
    id: selector

    property FlashBarController controller
    property string flashId
    readonly property bool wide: width > 400

    objectName: "flashPresetSelector"
    spacing: 10

    function tone(color) {
        return Theme.dark ? Qt.tint(color, Qt.rgba(1, 1, 1, 0.2)) : color
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.rightMargin: 28
        spacing: 10
        FlashIconBadge { icon: "tune" }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("flash_discover_presets", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: selector.wide ? 3 : 1
        columnSpacing: 10
        rowSpacing: 8
        Repeater {
            model: selector.controller ? selector.controller.presets : []
            delegate: AbstractButton {
                id: preset
                required property var modelData
                readonly property color tint: selector.tone(modelData.color)
                objectName: "preset_" + modelData.key
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                padding: 10
                Accessible.name: Texts.tr(modelData.labelKey, Texts.language)
                onClicked: selector.controller.applyPreset(modelData.key)
                background: Rectangle {
                    radius: 12
                    color: Theme.fade(preset.tint, Theme.dark ? 0.12 : 0.07)
                    border.width: preset.hovered ? 1 : 0
                    border.color: Theme.fade(preset.tint, 0.4)
                }
                contentItem: GridLayout {
                    columns: selector.wide ? 1 : 3
                    columnSpacing: 12
                    rowSpacing: 6
                    Rectangle {
                        Layout.alignment: selector.wide ? Qt.AlignHCenter : Qt.AlignVCenter
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 18
                        color: Theme.fade(preset.tint, Theme.dark ? 0.2 : 0.12)
                        MaterialIcon { anchors.centerIn: parent; name: preset.modelData.icon; size: 20
                                       color: preset.tint }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr(preset.modelData.labelKey, Texts.language)
                            horizontalAlignment: selector.wide ? Text.AlignHCenter : Text.AlignLeft
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr(preset.modelData.legendKey, Texts.language)
                            horizontalAlignment: selector.wide ? Text.AlignHCenter : Text.AlignLeft
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                            wrapMode: selector.wide ? Text.WordWrap : Text.NoWrap
                            maximumLineCount: selector.wide ? 2 : 1
                            elide: Text.ElideRight
                        }
                    }
                    MaterialIcon {
                        visible: !selector.wide
                        name: "chevron_right"
                        size: 20
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
