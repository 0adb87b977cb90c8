import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A text button of the scan dialogs, with an optional symbol; `filled` in `fillColor` for the
// step the dialog leads to.
Button {
    id: button

    property string iconName
    property bool filled: false
    property color fillColor: Theme.primary

    flat: !filled
    leftPadding: 14
    rightPadding: 14
    background: Rectangle {
        implicitHeight: 40
        radius: 20
        color: button.filled ? button.fillColor
               : button.hovered ? Theme.fade(Theme.primary, 0.08) : "transparent"
    }
    contentItem: RowLayout {
        spacing: 6
        MaterialIcon {
            visible: button.iconName.length > 0
            name: button.iconName
            size: 18
            color: button.filled ? "white" : Theme.primary
        }
        PlainLabel {
            text: button.text
            color: button.filled ? "white" : Theme.primary
            font: Theme.text.labelLarge.font
        }
    }
}
