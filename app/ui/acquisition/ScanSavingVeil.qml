import QtQuick
import QtQuick.Controls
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

        RingProgress {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            strokeWidth: 6
            progress: veil.progress
            color: "white"
            trackColor: Qt.rgba(1, 1, 1, 0.2)
        }
        PlainLabel {
            objectName: "savingProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.tr("batch_scan_saving", Texts.language) + " "
                  + Texts.count(Math.ceil(veil.progress * veil.total), Texts.language) + "/"
                  + Texts.count(veil.total, Texts.language)
            color: "white"
            font: Theme.text.titleMedium.font
        }
    }
}
