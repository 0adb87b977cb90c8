pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// A stack of the router's pages: every page stays alive under the one on top, so going back finds
// it as it was left. A view that fails to load is replaced by the error screen. A view with
// `overlaysPage: true` (a modal dialog pushed as a page) leaves the page under it shown and on top
// for the shell, which keeps that page's bar.
Item {
    id: stack

    required property PageStackModel pages
    // The view of the page on top, once loaded (the shell asks it whether it draws its own bar).
    property Item topItem: null

    // The highest view that is not an overlay: the page a dialog on top was opened over.
    function findTop() {
        for (let i = loaders.count - 1; i >= 0; --i) {
            const loader = loaders.itemAt(i)
            if (loader && loader.status === Loader.Ready && loader.item.overlaysPage !== true) {
                topItem = loader.item
                return
            }
        }
        topItem = null
    }

    Repeater {
        id: loaders
        model: stack.pages

        delegate: Loader {
            id: loader

            required property RoutePage page
            required property bool isTop
            property bool failed: false

            anchors.fill: parent
            visible: isTop || (item !== null && stack.topItem === item)
            source: failed ? "qrc:/Vellumora/Ui/ui/frame/ReleaseErrorScreen.qml" : page.source
            onStatusChanged: {
                if (status === Loader.Error)
                    failed = true
                claimTop()
            }
            onIsTopChanged: claimTop()
            Component.onDestruction: {
                if (stack.topItem === item) {
                    stack.topItem = null
                    Qt.callLater(stack.findTop)
                }
            }

            function claimTop() {
                if (!isTop || status !== Loader.Ready)
                    return
                if (item.overlaysPage !== true)
                    stack.topItem = item
                else if (stack.topItem === null)
                    Qt.callLater(stack.findTop)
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
                value: loader.page.router
                when: loader.status === Loader.Ready
            }
        }
    }
}
