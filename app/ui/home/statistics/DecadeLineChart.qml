import QtQuick
import QtQuick.Controls
import QtCharts
import Vellumora.Ui

// The books per publication decade: one point per decade that has books, side by side whatever
// the years between them, on a smooth line over a fading area; the decade under each point;
// grid lines at whole counts. Touching near a point (within 10 pixels across) tells its decade
// and count.
Item {
    id: chart

    // {points, dots, curve, labels, top} of the controller's timeline, counted in grid steps.
    property var timeline: ({})
    readonly property int positions: timeline.labels ? timeline.labels.length : 0
    // Room beyond the first and last points and above the highest, in values, so that the dots
    // and the line's width are not cut at the plot's edges.
    readonly property real sidePad: positions <= 1 ? 1
        : 16 * (positions - 1) / Math.max(1, view.plotArea.width - 32)
    readonly property real highest: timeline.top || 1
    readonly property real topPad: 10 * highest / Math.max(1, view.plotArea.height - 10)
    readonly property real xMin: -sidePad
    readonly property real xMax: Math.max(0, positions - 1) + sidePad
    // Pixels between neighbouring points; a label every `labelStep` points when they are close.
    readonly property real slot: view.plotArea.width / Math.max(0.001, xMax - xMin)
    readonly property int labelStep: Math.max(1, Math.ceil(34 / Math.max(1, slot)))
    property int shownIndex: -1

    function refill() {
        ChartStyle.setPoints(upper, timeline.curve || [])
        ChartStyle.setPoints(line, timeline.curve || [])
        ChartStyle.setPoints(dots, timeline.dots || [])
        shownIndex = -1
    }
    function showNear(x) {
        shownIndex = ChartStyle.nearestPoint(view, dots, timeline.dots || [], x, 10)
    }

    objectName: "decadeChart"
    Accessible.ignored: true
    onTimelineChanged: refill()
    Component.onCompleted: {
        ChartStyle.fadeArea(area, "#0EA5E9", 0.3)
        ChartStyle.strokeLine(line, "#0EA5E9", "#0284C7", 4)
        refill()
    }

    StatChartView {
        id: view
        objectName: "decadeChartView"
        // The decades' labels go in the 30 below the plot.
        margins { left: 4; right: 4; top: 0; bottom: 30 }

        ValueAxis {
            id: yAxis
            min: 0
            max: chart.highest + chart.topPad
            tickType: ValueAxis.TicksDynamic
            tickAnchor: 0
            tickInterval: 1
            labelsVisible: false
            lineVisible: false
            minorGridVisible: false
            gridLineColor: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.5)
        }
        ValueAxis {
            id: xAxis
            min: chart.xMin
            max: chart.xMax
            labelsVisible: false
            gridVisible: false
            lineVisible: false
            minorGridVisible: false
        }
        AreaSeries {
            id: area
            axisX: xAxis
            axisY: yAxis
            upperSeries: LineSeries { id: upper }
        }
        LineSeries {
            id: line
            axisX: xAxis
            axisY: yAxis
        }
        ScatterSeries {
            id: dots
            axisX: xAxis
            axisY: yAxis
            markerShape: ScatterSeries.MarkerShapeCircle
            markerSize: 10
            color: "#0EA5E9"
            borderColor: "white"
            borderWidth: 2
        }
    }

    // The decade under its point; only at the points.
    Repeater {
        model: chart.timeline.labels ? chart.timeline.labels.length : 0
        // By place: new figures move the labels instead of making new ones.
        delegate: Label {
            required property int index
            readonly property string modelData: chart.timeline.labels[index]
            objectName: "decadeLabel"
            visible: index % chart.labelStep === 0
            x: view.x + view.plotArea.x + (index - chart.xMin) * chart.slot - width / 2
            y: view.y + view.plotArea.y + view.plotArea.height + 8
            text: modelData
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 10 * Theme.textScale
            // A quiet grey that still reads on the card.
            color: Theme.readableOn(Theme.fade(Theme.onSurface, 0.6), Theme.card.background)
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPressed: mouse => chart.showNear(mouse.x)
        onPositionChanged: mouse => chart.showNear(mouse.x)
        onExited: chart.shownIndex = -1
    }

    ChartTooltip {
        readonly property var point: chart.shownIndex >= 0 ? chart.timeline.points[chart.shownIndex] : null
        readonly property point place: point ? view.mapToPosition(Qt.point(point.x, point.y), dots)
                                             : Qt.point(0, 0)
        visible: point !== null
        title: point ? point.tip : ""
        detail: point ? point.tipCount : ""
        anchorX: place.x
        anchorY: place.y
    }
}
