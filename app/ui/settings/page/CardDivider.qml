import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The line between two rows of a settings card.
Rectangle {
    Layout.fillWidth: true
    Layout.leftMargin: 8
    Layout.rightMargin: 8
    implicitHeight: 1
    color: Theme.divider.color
}
