import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Where the batch goes: a shelf (folder symbol) or a collection, in the primary colour.
Rectangle {
    id: chip

    property bool shelf: true
    property string label

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 36
    radius: height / 2
    color: Theme.primary

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
        spacing: 8
        MaterialIcon {
            name: chip.shelf ? "folder" : "collections_bookmark"
            size: 18
            color: "white"
        }
        PlainLabel {
            objectName: "destinationLabel"
            Layout.fillWidth: true
            text: chip.label
            elide: Text.ElideRight
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.text.labelLarge.font.pixelSize
            font.bold: true
        }
    }
}
