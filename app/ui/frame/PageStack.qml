import QtQuick
import Vellumora.Ui

// A stack of the router's pages: every page stays alive under the one on top, so going back finds
// it as it was left. A view that fails to load is replaced by the error screen.
Item {
    id: stack

    required property PageStackModel pages
    required property AppRouter router

    Repeater {
        model: stack.pages

        delegate: Loader {
            id: loader

            required property int index
            required property RoutePage page
            property bool failed: false

            anchors.fill: parent
            visible: index === stack.pages.count - 1
            source: failed ? "qrc:/Vellumora/Ui/ui/frame/ReleaseErrorScreen.qml" : page.source
            onStatusChanged: {
                if (status === Loader.Error)
                    failed = true
            }

            Binding {
                target: loader.item
                property: "page"
                value: loader.page
                when: loader.status === Loader.Ready
            }
            Binding {
                target: loader.item
                property: "router"
                value: stack.router
                when: loader.status === Loader.Ready
            }
        }
    }
}
