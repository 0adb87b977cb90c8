import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The books by reading status: the ring, then its legend (the slice's colour, the status and its
// count), centred and wrapped.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property var chart: controller.statusChart

    objectName: "readingHabitsSection"
    Accessible.role: Accessible.Chart
    Accessible.name: chart.a11y

    ColumnLayout {
        width: parent.width
        spacing: 20

        StatusRingChart {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            slices: section.chart.slices
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: legend.childrenRect.height - 12
            Accessible.ignored: true

            Flow {
                id: legend
                objectName: "statusLegend"
                // Each entry keeps 16 to its right: the block is centred without the last one's.
                x: Math.max(0, (parent.width - childrenRect.width + 16) / 2)
                width: parent.width
                spacing: 0
                Repeater {
                    model: section.chart.slices.length
                    // By place: new figures update the entries in place.
                    delegate: Row {
                        id: entry
                        required property int index
                        readonly property var modelData: section.chart.slices[index]
                        objectName: "legendEntry"
                        spacing: 6
                        rightPadding: 16
                        bottomPadding: 12
                        Rectangle {
                            anchors.verticalCenter: legendText.verticalCenter
                            width: 12
                            height: 12
                            radius: 3
                            color: entry.modelData.color
                        }
                        Label {
                            id: legendText
                            text: entry.modelData.legend
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 12 * Theme.textScale
                            color: Theme.fade(Theme.onSurface, 0.8)
                        }
                    }
                }
            }
        }
    }
}
