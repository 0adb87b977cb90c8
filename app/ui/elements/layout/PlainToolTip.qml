import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vellumora.Ui

// A tool tip whose text is set from outside the view, shown as plain text (the attached
// ToolTip.text renders markup, remote images included). A press anywhere closes it.
ToolTip {
    id: tip

    Connections {
        target: PointerPresses
        function onPressed() { tip.close() }
    }

    contentItem: PlainLabel {
        text: tip.text
        font: tip.font
        wrapMode: Text.WordWrap
        color: tip.Material.toolTextColor
    }
}
