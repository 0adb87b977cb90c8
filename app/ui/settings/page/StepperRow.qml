import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A number set with a minus and a plus button: an icon and a label, then the buttons around the
// value. A long press on the value may step further (`longPressed`).
Item {
    id: row

    property string iconName
    property string label
    property string valueText
    property bool canDecrease: true
    property bool canIncrease: true
    property bool longPressEnabled: false

    signal decreased()
    signal increased()
    signal longPressed()

    // The row is laid out inside this item, so the label's wrapping on a narrow window changes
    // only this item's height.
    implicitHeight: line.implicitHeight
    implicitWidth: line.implicitWidth

    RowLayout {
        id: line
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 8

        MaterialIcon {
            name: row.iconName
            size: 22
            color: Theme.primary
        }
        PlainLabel {
            Layout.fillWidth: true
            text: row.label
            font: Theme.text.bodyMedium.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        RoundButton {
            objectName: row.objectName + "Decrease"
            flat: true
            enabled: row.canDecrease
            implicitWidth: 40
            implicitHeight: 40
            Accessible.name: Texts.tr("decrease_by_one", Texts.language)
            PlainToolTip { text: Texts.tr("decrease_by_one", Texts.language); delay: 600 }
            contentItem: MaterialIcon {
                name: "remove_circle_outline"
                size: 24
                color: parent.enabled ? Theme.primary : Theme.fade(Theme.onSurface, 0.3)
            }
            onClicked: row.decreased()
        }
        AbstractButton {
            objectName: row.objectName + "Value"
            implicitWidth: 80
            implicitHeight: 36
            Accessible.name: row.valueText
            onPressAndHold: if (row.longPressEnabled) row.longPressed()
            background: Rectangle {
                radius: 8
                color: Theme.fade(Theme.primary, Theme.dark ? 0.16 : 0.08)
            }
            contentItem: PlainLabel {
                text: row.valueText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                font.pixelSize: Math.round(14 * Theme.textScale)
                font.bold: true
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }
        RoundButton {
            objectName: row.objectName + "Increase"
            flat: true
            enabled: row.canIncrease
            implicitWidth: 40
            implicitHeight: 40
            Accessible.name: Texts.tr("increase_by_one", Texts.language)
            PlainToolTip { text: Texts.tr("increase_by_one", Texts.language); delay: 600 }
            contentItem: MaterialIcon {
                name: "add_circle_outline"
                size: 24
                color: parent.enabled ? Theme.primary : Theme.fade(Theme.onSurface, 0.3)
            }
            onClicked: row.increased()
        }
    }
}
