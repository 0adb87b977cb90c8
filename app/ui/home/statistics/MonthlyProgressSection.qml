import QtQuick
import Vellumora.Ui

// The books finished month by month over the last year, in a card 220 high.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property var months: controller.monthly

    objectName: "monthlyProgressSection"
    padding: 16
    Accessible.role: Accessible.Chart
    Accessible.name: months.a11y || ""

    MonthlyBarChart {
        width: parent.width
        height: 220 - 2 * section.padding
        months: section.months
    }
}
