import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The heading of a wizard step (`small`: a sub-heading inside it).
Label {
    property bool small: false

    Layout.fillWidth: true
    Layout.bottomMargin: small ? 6 : 14
    textFormat: Text.PlainText
    font: small ? Theme.text.titleMedium.font : Theme.text.titleLarge.font
    color: Theme.onSurface
    wrapMode: Text.WordWrap
}
