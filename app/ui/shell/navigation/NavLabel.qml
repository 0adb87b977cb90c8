import QtQuick
import Vellumora.Ui

// The label of a navigation entry: up to two lines broken between words, then an ellipsis; a
// single word wider than the entry is set smaller rather than broken. The weight is set through
// `weight`, never through `font`: the measure below reads the same values as the label, never the
// label's own font, which changes with the size the measure decides.
PlainLabel {
    id: label

    // The size the entry asks for; the label goes below it only for a word that does not fit.
    property real size: 12
    property int weight: Font.Normal

    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    maximumLineCount: 2
    elide: Text.ElideRight
    font.family: Theme.fontFamily
    font.weight: weight
    font.letterSpacing: 0
    // A pixel of slack for rounding.
    readonly property real room: width - 1
    font.pixelSize: widest.implicitWidth > room && room > 0
                    ? Math.max(9, Math.floor(size * room / widest.implicitWidth))
                    : size

    // The longest word laid out as the label lays out its text (same face and rendering; a
    // font's metrics alone come out narrower than the drawn, hinted glyphs).
    Text {
        id: widest
        visible: false
        textFormat: Text.PlainText
        renderType: label.renderType
        font.family: Theme.fontFamily
        font.weight: label.weight
        font.letterSpacing: 0
        font.pixelSize: label.size
        text: label.text.split(/\s+/).reduce((a, b) => b.length > a.length ? b : a, "")
    }
}
