import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vellumora.Ui

// The tool tip of every control: declared inside the control it names, shown while the pointer
// is on that control (its `hovered`) and gone as soon as the pointer leaves it, however it
// left. Its text is shown as plain text (the attached ToolTip.text renders markup, remote images
// included), and each control has a tip of its own rather than the one the attached ToolTip
// shares among all. A press anywhere closes it. A control whose hover is told by a
// HoverHandler, or that shows its tip only in some layouts, binds `visible` itself, always to a
// hover.
ToolTip {
    id: tip

    visible: parent !== null && parent.hovered === true && text.length > 0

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
