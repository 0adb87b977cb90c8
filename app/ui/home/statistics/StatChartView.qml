import QtQuick
import QtCharts

// The chart area of a statistics section: antialiased, without legend or background of its own,
// left out for assistive technology (its section carries the label).
ChartView {
    anchors.fill: parent
    antialiasing: true
    legend.visible: false
    backgroundColor: "transparent"
    backgroundRoundness: 0
    Accessible.ignored: true
    // The hardware renderers show the chart's picture unfiltered: at a position between two pixels
    // its texels were sampled half a pixel off (a seam across the bars, steps along the ring).
    // Drawn through a layer, the picture lands on whole pixels and the layer is filtered.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.smooth: true
}
