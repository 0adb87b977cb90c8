import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// A card of rows inside a settings group; its rows go one under the other.
Rectangle {
    id: card

    default property alias rows: column.data

    implicitHeight: column.implicitHeight + 12
    radius: 12
    color: Theme.fade(Theme.onSurface, 0.025)
    border.width: 1
    border.color: Theme.divider.color

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
        spacing: 4
    }
}
