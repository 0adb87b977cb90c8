import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// One of the two view buttons of a results header; the active one in the primary colour.
ToolButton {
    id: button

    property string iconName
    property string tip
    property bool active: false

    Accessible.name: tip
    PlainToolTip {
        text: button.tip
        visible: button.hovered
    }
    contentItem: MaterialIcon {
        name: button.iconName
        size: 22
        color: button.active ? Theme.primary : Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: button.active ? Theme.fade(Theme.primary, 0.12) : "transparent"
    }
}
