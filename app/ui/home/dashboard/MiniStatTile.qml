import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A small figure in a tinted box: the icon in a square, the value, the label under it. The wide
// tile (the wide statistics page) is larger in every measure.
Rectangle {
    id: tile

    property string label
    property string value
    property string icon
    property color accent
    property bool wide: false
    // A dark accent is lightened for the icon and the figure on a dark theme.
    readonly property color ink: Theme.ink(accent)

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.fade(accent, 0.05)
    border.width: 1
    border.color: Theme.fade(accent, 0.10)
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.labelled(label, value, Texts.language)

    ColumnLayout {
        id: column

        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: (tile.wide ? 24 : 18) + 12
            height: width
            radius: 8
            color: Theme.fade(tile.accent, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: tile.icon
                size: tile.wide ? 24 : 18
                color: tile.ink
            }
        }
        Label {
            objectName: "miniStatValue"
            Layout.fillWidth: true
            Layout.topMargin: tile.wide ? 10 : 8
            text: tile.value
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 11 * Theme.textScale
            font.family: Theme.fontFamily
            font.pixelSize: (tile.wide ? 22 : 18) * Theme.textScale
            font.bold: true
            color: tile.ink
            // The figure in the tile's own accent on its tint.
            property bool colorsByDesign: true
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: tile.wide ? 4 : 2
            text: tile.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: (tile.wide ? 12 : 10) * Theme.textScale
            color: Theme.fade(Theme.onSurface, 0.5)
            // The label in the text colour at 50 %, as every figure tile has it.
            property bool colorsByDesign: true
        }
    }
}
