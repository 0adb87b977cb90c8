import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A tappable row that opens a picker, in a rounded, lightly bordered box: a leading flag or
// icon, the value (in the primary colour) with an optional line under it, and a drop-down arrow.
AbstractButton {
    id: row

    property string leading
    property string iconName
    property string value
    property string detail

    implicitHeight: Math.max(52, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 10
    topPadding: 10
    bottomPadding: 10
    hoverEnabled: true
    Accessible.role: Accessible.Button

    background: Rectangle {
        radius: 12
        color: Theme.fade(Theme.primary, row.down ? 0.10 : row.hovered ? 0.06 : 0.0)
        border.width: 1
        border.color: Theme.fade(Theme.onSurface, 0.12)
    }

    contentItem: RowLayout {
        spacing: 12
        PlainLabel {
            visible: row.leading.length > 0
            text: row.leading
            font.family: Theme.fontFamily
            font.pixelSize: 24
        }
        MaterialIcon {
            visible: row.leading.length === 0 && row.iconName.length > 0
            name: row.iconName
            size: 22
            color: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            PlainLabel {
                objectName: row.objectName + "Value"
                Layout.fillWidth: true
                text: row.value
                font: Theme.text.titleSmall.font
                color: Theme.primary
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: row.detail.length > 0
                text: row.detail
                font.family: Theme.fontFamily
                font.pixelSize: Math.round(12 * Theme.textScale)
                color: Theme.fade(Theme.onSurface, 0.75)
                elide: Text.ElideRight
            }
        }
        MaterialIcon {
            name: "arrow_drop_down"
            size: 24
            color: Theme.onSurfaceVariant
        }
    }
}
