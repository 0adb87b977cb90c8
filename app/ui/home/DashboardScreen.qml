import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The dashboard; for now its statistics tab alone.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property StatisticsController controller:
        page ? page.controller as StatisticsController : null

    objectName: "dashboardScreen"
    readonly property string helpPage: "dashboard"
    background: PageGradient {}

    Loader {
        anchors.fill: parent
        active: screen.controller !== null
        sourceComponent: StatisticsContent { controller: screen.controller }
    }
}
