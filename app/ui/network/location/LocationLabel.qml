import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A library's location in the directory on one line ("FR · Lyon"); nothing without a country.
RowLayout {
    id: label

    required property LocationLabelController controller
    property font font: Theme.text.bodyMedium.font
    property color color: Theme.onSurfaceVariant

    visible: controller !== null && controller.shown
    spacing: 4

    MaterialIcon {
        name: "place"
        size: Math.round(label.font.pixelSize * 1.2)
        color: label.color
    }
    PlainLabel {
        objectName: "locationLabelText"
        Layout.fillWidth: true
        text: label.controller ? label.controller.text : ""
        elide: Text.ElideRight
        font: label.font
        color: label.color
    }
}
