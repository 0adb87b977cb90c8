import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The frame around the main pages: the navigation scaffold around the shell's own stack of pages.
Page {
    id: shell

    property RoutePage page
    property AppRouter router

    objectName: "shellScreen"
    // Shown once its own page is (the stack that holds the shell waits for it).
    readonly property bool pageReady: shellStack.settled

    ScaffoldWithNav {
        anchors.fill: parent
        currentPage: shellStack.topItem
        controller: shell.page ? shell.page.controller as ShellController : null
        router: shell.router

        PageStack {
            id: shellStack
            objectName: "shellStack"
            anchors.fill: parent
            pages: shell.page ? shell.page.pages : null
        }

        // The celebrations of the shell's pages, over its stack.
        Loader {
            anchors.fill: shellStack
            active: shell.page !== null && shell.page.controller !== null
                    && (shell.page.controller as ShellController).overlays !== null
            sourceComponent: OverlayLayer {
                objectName: "shellOverlayLayer"
                host: (shell.page.controller as ShellController).overlays
            }
        }
    }
}
