import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The title of a page's bar, white on the header gradient: a title too long for the bar is set
// smaller (down to 13 px) before it would elide, and at whatever size it takes it stays on the
// bar's centre line (the label fills the bar's height and centres its glyphs in it).
PlainLabel {
    Layout.fillWidth: true
    Layout.fillHeight: true
    elide: Text.ElideRight
    maximumLineCount: 1
    color: "white"
    font: Theme.text.titleLarge.font
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 13
    verticalAlignment: Text.AlignVCenter
}
