import QtQuick
import Vellumora.Ui

// The label of a navigation entry: up to two lines broken between words, then an ellipsis; a
// single word wider than the entry is set smaller rather than broken.
PlainLabel {
    id: label

    // The size the entry asks for; the label goes below it only for a word that does not fit.
    property real size: 12

    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    maximumLineCount: 2
    elide: Text.ElideRight
    font.family: Theme.fontFamily
    // Two pixels of slack: the laid-out word can come out a little wider than its measure.
    readonly property real room: width - 2
    font.pixelSize: widest.advanceWidth > room && room > 0
                    ? Math.max(9, Math.floor(size * room / widest.advanceWidth))
                    : size

    TextMetrics {
        id: widest
        font.family: label.font.family
        font.weight: label.font.weight
        font.pixelSize: label.size
        text: label.text.split(/\s+/).reduce((a, b) => b.length > a.length ? b : a, "")
    }
}
