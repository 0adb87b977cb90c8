import QtQuick
import QtCharts
import Vellumora.Ui

// The books by reading status as a ring: one slice per status in the order given, its percentage
// inside in white, gaps between the slices in the card's colour. Touching it does nothing; the
// chart itself is left out for assistive technology (its card carries the label).
Item {
    id: ring

    property var slices: []
    readonly property color gapColor: Theme.card.background

    function restyle() {
        ChartStyle.setSlices(pie, ring.slices, ring.gapColor, 3, 11 * Theme.textScale)
    }

    objectName: "statusRing"
    Accessible.ignored: true
    onSlicesChanged: restyle()
    onGapColorChanged: restyle()
    Component.onCompleted: restyle()

    StatChartView {
        id: view
        objectName: "statusRingView"
        margins { left: 0; right: 0; top: 0; bottom: 0 }

        PieSeries {
            id: pie
            size: 1
            // The hole's radius is 50 of the ring's outer 120.
            holeSize: 50 / 120
        }
    }
}
