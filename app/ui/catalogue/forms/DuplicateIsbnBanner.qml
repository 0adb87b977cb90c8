import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The warning that the ISBN is already catalogued, with the book and two ways on: open it, or
// add a copy of it.
Rectangle {
    id: banner

    required property AddBookController controller
    readonly property color orange: "#F57C00"

    objectName: "duplicateIsbnBanner"
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.fade(orange, 0.1)
    border.width: 1.5
    border.color: orange

    ColumnLayout {
        id: column
        anchors { fill: parent; margins: 16 }
        spacing: 10

        RowLayout {
            spacing: 10
            MaterialIcon { name: "warning_amber"; size: 24; color: banner.orange }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("isbn_already_exists", Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: banner.controller.existingBookLine
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "viewExistingButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                flat: true
                onClicked: banner.controller.viewExisting()
                background: Rectangle { radius: 18; color: "transparent"; border.width: 1; border.color: banner.orange }
                contentItem: RowLayout {
                    spacing: 6
                    Item { Layout.fillWidth: true }
                    MaterialIcon { name: "visibility"; size: 18; color: banner.orange }
                    PlainLabel { text: Texts.tr("view_existing", Texts.language); color: banner.orange; font: Theme.text.labelLarge.font }
                    Item { Layout.fillWidth: true }
                }
            }
            Button {
                objectName: "addCopyButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !banner.controller.addingCopy
                onClicked: banner.controller.addCopy()
                background: Rectangle { radius: 18; color: banner.orange }
                contentItem: RowLayout {
                    spacing: 6
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: banner.controller.addingCopy
                        running: visible
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                    }
                    MaterialIcon { visible: !banner.controller.addingCopy; name: "add"; size: 18; color: "white" }
                    PlainLabel { text: Texts.tr("add_copy", Texts.language); color: "white"; font: Theme.text.labelLarge.font }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
}
