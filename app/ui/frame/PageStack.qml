import QtQuick
import Vellumora.Ui

// A stack of the router's pages: every page stays alive under the one on top, so going back finds
// it as it was left. A view that fails to load is replaced by the error screen.
Item {
    id: stack

    required property PageStackModel pages
    // The view of the page on top.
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
            source: failed ? "qrc:/Vellumora/Ui/ui/frame/ReleaseErrorScreen.qml" : page.source
            onStatusChanged: {
                if (status === Loader.Error)
                    failed = true
                if (isTop)
                    stack.topItem = item
            }
            onIsTopChanged: if (isTop) stack.topItem = item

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
