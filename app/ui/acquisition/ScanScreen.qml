import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// "/scan": typed ISBNs, one at a time, in single or batch mode.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ScanScreenController controller: page ? page.controller as ScanScreenController : null

    objectName: "scanScreen"
}
