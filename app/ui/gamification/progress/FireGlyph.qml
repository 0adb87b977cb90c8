import QtQuick
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// The pulsing flame: the fire glyph painted with its owner's gradient of the moment, scaled by
// 1 + 0.1 · pulse.
Item {
    id: fire

    property real size: 40
    property real pulse: 0
    property color topColor: "#FFD700"
    property color bottomColor: "#EF4444"

    implicitWidth: size
    implicitHeight: size
    scale: 1 + 0.1 * pulse

    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software

    // Without effects (the software renderer) the flame is drawn in its top colour.
    MaterialIcon {
        id: glyph
        anchors.fill: parent
        name: "local_fire_department"
        size: fire.size
        color: fire.effects ? "white" : fire.topColor
        visible: !fire.effects
    }
    LinearGradient {
        anchors.fill: parent
        visible: fire.effects
        source: glyph
        start: Qt.point(0, 0)
        end: Qt.point(0, fire.height)
        gradient: Gradient {
            GradientStop { position: 0; color: fire.topColor }
            GradientStop { position: 1; color: fire.bottomColor }
        }
    }
}
