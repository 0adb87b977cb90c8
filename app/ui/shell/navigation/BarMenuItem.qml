import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// An entry of the top bar's overflow menu: an icon glyph and its label; `shown` false takes it out.
MenuItem {
    id: entry

    property bool shown: true
    property string glyph

    visible: shown
    height: shown ? 48 : 0
    contentItem: RowLayout {
        spacing: 12
        MaterialIcon { name: entry.glyph; size: 20; color: Theme.primary }
        PlainLabel {
            Layout.fillWidth: true
            text: entry.text
            font.family: Theme.fontFamily
            color: Theme.onSurface
        }
    }
}
