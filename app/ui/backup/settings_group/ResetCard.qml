import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The reset entry at the foot of the settings: a light red card that opens the reset dialog.
AbstractButton {
    id: card

    readonly property color ink: Theme.dark ? "#EF9A9A" : "#B71C1C"

    objectName: "settingsReset"
    implicitHeight: Math.max(64, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: Texts.tr("system_reset_title", Texts.language)

    background: Rectangle {
        radius: 16
        color: Theme.dark ? Qt.rgba(0.94, 0.33, 0.31, card.hovered ? 0.2 : 0.14)
                          : (card.hovered ? "#FDE3E3" : "#FFEBEE")
        border.width: 1
        border.color: Theme.dark ? Qt.rgba(0.94, 0.33, 0.31, 0.4) : "#FFCDD2"
    }

    contentItem: RowLayout {
        spacing: 14
        MaterialIcon {
            name: "delete_forever"
            size: 24
            color: card.ink
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("system_reset_title", Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: Math.round(15 * Theme.textScale)
                font.weight: Font.DemiBold
                color: card.ink
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("system_reset_subtitle", Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        MaterialIcon {
            name: "chevron_right"
            size: 22
            color: card.ink
        }
    }
}
