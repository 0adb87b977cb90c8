import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The reading insight cards, two to a row, in the order the user keeps; an odd one leaves the
// row's other half empty.
GridLayout {
    id: section

    required property StatisticsController controller

    objectName: "readingInsightsSection"
    columns: 2
    columnSpacing: 12
    rowSpacing: 12

    Repeater {
        model: section.controller.insights.length
        // By place: new figures update the cards in place.
        delegate: Item {
            id: cell
            required property int index
            readonly property var modelData: section.controller.insights[index]
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            implicitHeight: cell.modelData.empty ? 0 : insight.implicitHeight
            InsightCard {
                id: insight
                visible: !cell.modelData.empty
                anchors.fill: parent
                figure: cell.modelData
            }
        }
    }
    // The empty half of an odd last row.
    Item {
        visible: section.controller.insights.length % 2 === 1
        Layout.fillWidth: true
        Layout.preferredWidth: 1
    }
}
