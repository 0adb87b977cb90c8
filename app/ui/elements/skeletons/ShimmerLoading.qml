import QtQuick

// Pulses what it holds between 30 % and 80 % opacity, forward and back, while it is shown.
Item {
    id: shimmer

    default property alias content: holder.data
    property real phase

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: 0.3 + 0.5 * shimmer.phase
    }
    SequentialAnimation on phase {
        running: shimmer.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1500; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1500; easing.type: Easing.InOutQuad }
    }
}
