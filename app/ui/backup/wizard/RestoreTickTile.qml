import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A tick box with a title and a line under it on a tile of the restore's mode step; a tap
// anywhere asks for the other state (the controller decides).
AbstractButton {
    id: tile

    property bool ticked: false
    property string title
    property string subtitle
    property string boxName

    implicitHeight: row.implicitHeight + 12
    Accessible.role: Accessible.CheckBox
    Accessible.checked: ticked
    Accessible.name: title

    contentItem: RowLayout {
        id: row
        spacing: 4
        CheckBox {
            objectName: tile.boxName
            Layout.alignment: Qt.AlignTop
            checkable: false
            checked: tile.ticked
            onClicked: tile.clicked()
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: tile.subtitle
                textFormat: Text.PlainText
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
    }
}
