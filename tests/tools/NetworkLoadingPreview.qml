import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The my-network tab before its first load has ended.
Page {
    id: preview

    property RoutePage page
    property AppRouter router

    objectName: "networkLoadingPreview"
    background: PageGradient {}

    MyNetworkView {
        anchors.fill: parent
        controller: preview.page ? preview.page.controller as MyNetworkController : null
    }
}
