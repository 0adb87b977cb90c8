import QtQuick
import Vellumora.Ui

// A stack of the router's pages: every page stays alive under the one on top, so going back finds
// it as it was left. A view that fails to load is replaced by the error screen.
Item {
    id: stack

    required property PageStackModel pages
    required property AppRouter router
    // The view of the page on top (the shell asks it whether it draws its own top bar).
    readonly property Item topItem: {
        const top = repeater.count > 0 ? repeater.itemAt(repeater.count - 1) : null
        return top && top.status === Loader.Ready ? top.item : null
    }

    Repeater {
        id: repeater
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
