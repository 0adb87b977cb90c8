import QtQuick
import QtQuick.Controls
import QtCharts
import Vellumora.Ui

// The books finished in each of the last twelve months, one bar each, this month's pink; the
// month under each bar. Touching a month tells its count.
Item {
    id: chart

    // {earlier, current, labels, tips, max} of the controller's monthly figures.
    property var months: ({})
    readonly property real slot: view.plotArea.width / 12
    property int shownIndex: -1

    objectName: "monthlyChart"
    Accessible.ignored: true
    onMonthsChanged: shownIndex = -1
    Component.onCompleted: {
        ChartStyle.fillBars(earlier, "#6366F1", "#8B5CF6")
        ChartStyle.fillBars(current, "#EC4899", "#DB2777")
    }

    StatChartView {
        id: view
        objectName: "monthlyChartView"
        // The months' names go in the 30 below the bars.
        margins { left: 0; right: 0; top: 8; bottom: 30 }

        StackedBarSeries {
            // Bars 16 wide.
            barWidth: Math.min(0.9, 16 / Math.max(1, chart.slot))
            axisX: BarCategoryAxis {
                categories: chart.months.labels || []
                gridVisible: false
                lineVisible: false
                labelsVisible: false
            }
            axisY: ValueAxis {
                min: 0
                max: chart.months.max || 1
                visible: false
            }
            BarSet { id: earlier; values: chart.months.earlier || [] }
            BarSet { id: current; values: chart.months.current || [] }
        }
    }

    Repeater {
        model: chart.months.labels ? chart.months.labels.length : 0
        // By place: new figures keep the labels.
        delegate: Label {
            required property int index
            readonly property string modelData: chart.months.labels[index]
            objectName: "monthLabel"
            x: view.x + view.plotArea.x + (index + 0.5) * chart.slot - width / 2
            y: view.y + view.plotArea.y + view.plotArea.height + 8
            text: modelData
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
            color: Theme.fade(Theme.onSurface, 0.6)
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        function monthAt(x) {
            const i = Math.floor((x - view.plotArea.x) / Math.max(1, chart.slot))
            return i >= 0 && i < 12 ? i : -1
        }
        onPressed: mouse => chart.shownIndex = monthAt(mouse.x)
        onPositionChanged: mouse => chart.shownIndex = monthAt(mouse.x)
        onExited: chart.shownIndex = -1
    }

    ChartTooltip {
        readonly property int i: chart.shownIndex
        readonly property real count: i < 0 ? 0 : (i === 11 ? chart.months.current[11] : chart.months.earlier[i])
        visible: i >= 0
        maxWidth: 120
        title: i >= 0 ? chart.months.tips[i] : ""
        anchorX: view.plotArea.x + (i + 0.5) * chart.slot
        anchorY: view.plotArea.y + view.plotArea.height * (1 - count / (chart.months.max || 1))
    }
}
