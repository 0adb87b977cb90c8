import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vellumora.Ui

// The content of a button whose text is set from outside the view (a dialog's caller, a
// controller): the button's text as plain text, in the colours the style gives its own label.
PlainLabel {
    required property Button button

    text: button.text
    font: button.font
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    color: !button.enabled ? button.Material.hintTextColor
                           : button.flat && button.highlighted ? button.Material.accentColor
                           : button.highlighted ? button.Material.primaryHighlightedTextColor
                           : button.Material.foreground
}
