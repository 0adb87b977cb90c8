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
    // Whether the stack's first page is built over several frames (the window's first page).
    property bool firstPageOverFrames: false
    // Whether a page of this stack has been shown.
    property bool shownOnce: false
    // Whether the stack shows its top page, or holds none.
    readonly property bool settled: topItem !== null || loaders.count === 0

    // Whether the view this stack lies in is itself being built over several frames.
    function builtOverFrames() {
        for (let up = stack.parent; up; up = up.parent) {
            if (up instanceof Loader && up.asynchronous && up.status === Loader.Loading)
                return true
        }
        return false
    }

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
            // The window's first page (with `firstPageOverFrames`, and the first pages of the
            // stacks it holds) is built over several frames while nothing else is shown, so the
            // window keeps answering; it shows once complete, together with the pages it holds.
            // Later pages replace or cover the shown one at once.
            visible: status === Loader.Ready && item.pageReady !== false
                     && (isTop || (item !== null && stack.topItem === item))
            Component.onCompleted: {
                asynchronous = !stack.shownOnce && (stack.firstPageOverFrames
                                                    || stack.builtOverFrames())
                setSource(page.source, { page: loader.page, router: loader.page.router })
            }
            onStatusChanged: {
                if (status === Loader.Error && !failed) {
                    failed = true
                    setSource("qrc:/Vellumora/Ui/ui/frame/routing/ReleaseErrorScreen.qml",
                              { page: loader.page, router: loader.page.router })
                }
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
                stack.shownOnce = true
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
