import QtQuick
import Vellumora.Ui

// An icon of the Material Icons font, by its name (`qr_code_scanner`) or by its code point.
Text {
    textFormat: Text.PlainText
    property string name
    property int codePoint: 0
    property real size: Theme.icons.size

    text: codePoint > 0 ? String.fromCodePoint(codePoint) : name
    font.family: "Material Icons"
    font.pixelSize: size
    color: Theme.icons.color
    renderType: Text.QtRendering
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
