pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One card of the avatar editor: its title and its choices, labelled chips or colour swatches,
// wrapping onto further rows. The chip shown as selected ignores taps; every swatch answers.
ThemeCard {
    id: section

    required property string sectionKey
    required property string titleKey
    required property string field
    required property string kind
    required property var options
    required property string selectedId

    signal chipChosen(string field, string id)
    signal swatchChosen(string field, string id)

    objectName: "avatarSection_" + sectionKey
    implicitHeight: body.implicitHeight + 32

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: Texts.tr(section.titleKey, Texts.language)
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.Bold
            color: Theme.onSurface
        }
        Flow {
            Layout.fillWidth: true
            spacing: section.kind === "swatches" ? 12 : 8
            Repeater {
                model: section.kind === "chips" ? section.options : []
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    readonly property bool selected: modelData.id === section.selectedId
                    objectName: "avatarChip_" + modelData.id
                    implicitHeight: 34
                    implicitWidth: implicitContentWidth
                    padding: 0
                    hoverEnabled: true
                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: selected
                    Accessible.name: modelData.label
                    background: Rectangle {
                        radius: 17
                        color: chip.selected ? Theme.fade(Theme.primary, Theme.dark ? 0.3 : 0.14)
                                             : chip.hovered ? Theme.fade(Theme.onSurface, 0.06)
                                                            : "transparent"
                        border.width: chip.selected ? 1.5 : 1
                        border.color: chip.selected ? Theme.primary : Theme.outlineVariant
                    }
                    contentItem: Row {
                        spacing: 6
                        leftPadding: 12
                        rightPadding: 12
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: chip.selected
                            name: "check"
                            size: 16
                            color: Theme.primary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 13 * Theme.textScale
                            font.weight: chip.selected ? Font.DemiBold : Font.Normal
                            color: chip.selected ? Theme.primary : Theme.onSurface
                        }
                    }
                    onClicked: if (!selected) section.chipChosen(section.field, modelData.id)
                }
            }
            Repeater {
                model: section.kind === "swatches" ? section.options : []
                delegate: AbstractButton {
                    id: swatch
                    required property var modelData
                    readonly property bool selected: modelData.id === section.selectedId
                    objectName: "avatarSwatch_" + modelData.id
                    implicitWidth: 50
                    implicitHeight: 50
                    padding: 0
                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: selected
                    Accessible.name: "#" + modelData.id
                    background: Rectangle {
                        radius: 25
                        color: swatch.modelData.color
                        border.width: swatch.selected ? 3 : 1
                        border.color: swatch.selected ? "#2196F3"
                                                      : (Theme.dark ? "#616161" : "#E0E0E0")
                    }
                    contentItem: Item {
                        // A faint shadow keeps the white check visible on light swatches.
                        MaterialIcon {
                            anchors.centerIn: parent
                            anchors.verticalCenterOffset: 1
                            visible: swatch.selected
                            name: "check"
                            size: 26
                            color: Qt.rgba(0, 0, 0, 0.35)
                        }
                        MaterialIcon {
                            anchors.centerIn: parent
                            visible: swatch.selected
                            name: "check"
                            size: 24
                            color: "white"
                        }
                    }
                    onClicked: section.swatchChosen(section.field, modelData.id)
                }
            }
        }
    }
}
