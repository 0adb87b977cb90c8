import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The books per publication decade (after 1800) as a line chart, or a note that no book has such
// a year.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property var timeline: controller.timeline
    readonly property bool hasData: timeline.points.length > 0

    objectName: "publicationTimelineSection"
    padding: 24
    Accessible.role: Accessible.Chart
    Accessible.name: hasData ? timeline.a11y : timeline.empty

    Label {
        objectName: "noPubYearData"
        visible: !section.hasData
        width: parent.width
        topPadding: 12
        bottomPadding: 12
        text: section.timeline.empty
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        color: Theme.onSurfaceVariant
    }
    DecadeLineChart {
        visible: section.hasData
        width: parent.width
        // 280 with the card's margins.
        height: section.hasData ? 232 : 0
        timeline: section.timeline
    }
}
