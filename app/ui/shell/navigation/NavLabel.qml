import QtQuick
import Vellumora.Ui

// The label of a navigation entry: one line, so that a long label (a language with longer words)
// never makes its entry taller and moves the entries below it. A text wider than the entry is set
// smaller, down to 9 px, and cut with an ellipsis beyond that. The weight is set through
// `weight`, never through `font`: the measure below reads the same values as the label, never the
// label's own font, which changes with the size the measure decides.
PlainLabel {
    id: label

    // The size the entry asks for; the label goes below it only for a text that does not fit.
    property real size: 12
    property int weight: Font.Normal

    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    maximumLineCount: 1
    elide: Text.ElideRight
    font.family: Theme.fontFamily
    font.weight: weight
    font.letterSpacing: 0
    // A pixel of slack for rounding.
    readonly property real room: width - 1
    font.pixelSize: whole.implicitWidth > room && room > 0
                    ? Math.max(9, Math.floor(size * room / whole.implicitWidth))
                    : size

    // The text laid out as the label lays it out (same face and rendering; a font's metrics
    // alone come out narrower than the drawn, hinted glyphs), at the size asked for.
    Text {
        id: whole
        visible: false
        textFormat: Text.PlainText
        renderType: label.renderType
        font.family: Theme.fontFamily
        font.weight: label.weight
        font.letterSpacing: 0
        font.pixelSize: label.size
        text: label.text
    }
}
