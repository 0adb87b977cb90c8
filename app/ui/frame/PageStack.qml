pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// A stack of the router's pages: every page stays alive under the one on top, so going back finds
// it as it was left. A view that fails to load is replaced by the error screen.
Item {
    id: stack

    required property PageStackModel pages
    // The view of the page on top (the scaffold asks it whether it draws its own top bar).
    property Item topItem: null

    Repeater {
        model: stack.pages

        delegate: Loader {
            id: loader

            required property RoutePage page
            required property bool isTop
            property bool failed: false

            anchors.fill: parent
            visible: isTop
            onIsTopChanged: if (loader.isTop) stack.topItem = loader.item
            onLoaded: if (loader.isTop) stack.topItem = loader.item
            source: failed ? "qrc:/Vellumora/Ui/ui/frame/ReleaseErrorScreen.qml" : page.source
            onStatusChanged: if (status === Loader.Error) failed = true

            Binding {
                target: loader.item
                property: "page"
                value: loader.page
                when: loader.status === Loader.Ready
            }
            Binding {
                target: loader.item
                property: "router"
                value: loader.page.router
                when: loader.status === Loader.Ready
            }
        }
    }
}
