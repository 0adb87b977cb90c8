import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vellumora.Ui

// Filing the queue: a darker veil with the share done as a ring and "n/total" entries.
Rectangle {
    id: veil

    required property ScanScreenController controller
    readonly property real progress: controller ? controller.saveProgress : 0
    readonly property int total: controller ? controller.queueLength : 0

    color: Qt.rgba(0, 0, 0, 0.72)

    MouseArea { anchors.fill: parent; hoverEnabled: true }

    Column {
        anchors.centerIn: parent
        spacing: 20

        Shape {
            id: ring
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            layer.enabled: true
            layer.samples: 4

            ShapePath {
                strokeColor: Qt.rgba(1, 1, 1, 0.2)
                strokeWidth: 6
                fillColor: "transparent"
                PathAngleArc { centerX: 36; centerY: 36; radiusX: 33; radiusY: 33; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: "white"
                strokeWidth: 6
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: 36; centerY: 36; radiusX: 33; radiusY: 33
                    startAngle: -90
                    sweepAngle: 360 * veil.progress
                }
            }
        }
        Label {
            objectName: "savingProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.tr("batch_scan_saving", Texts.language) + " "
                  + Math.ceil(veil.progress * veil.total) + "/" + veil.total
            color: "white"
            font: Theme.text.titleMedium.font
        }
    }
}
