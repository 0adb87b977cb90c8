import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vellumora.Ui

// The application window: the router's root stack of pages.
ApplicationWindow {
    id: window

    required property AppRouter router

    width: 1280
    height: 800
    visible: true
    title: ""
    Material.theme: Material.Light

    PageStack {
        objectName: "rootStack"
        anchors.fill: parent
        pages: window.router.rootPages
    }
}
