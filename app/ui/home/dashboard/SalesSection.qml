pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The sales: revenue, number of sales and average price on three summary cards.
RowLayout {
    id: section

    required property StatisticsController controller
    property bool large: false

    objectName: "salesSection"
    spacing: 12

    Repeater {
        model: section.controller.salesCards
        delegate: StatCard {
            required property var modelData
            objectName: "salesCard_" + modelData.id
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            large: section.large
            label: modelData.label
            value: modelData.value
            icon: modelData.icon
            color1: modelData.color1
            color2: modelData.color2
        }
    }
}
