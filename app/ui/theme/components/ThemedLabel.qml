import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A label in one of the theme's text roles ("titleLarge", "bodySmall" …).
PlainLabel {
    property string role: "bodyMedium"
    readonly property var textStyle: Theme.text[role]

    font: textStyle.font
    color: textStyle.color
    lineHeight: textStyle.lineHeight
    lineHeightMode: Text.ProportionalHeight
}
