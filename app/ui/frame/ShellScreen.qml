import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The frame around the main pages; its own stack shows the pages opened inside it. Without a
// shell controller (tests of the router alone) the stack stands on its own.
Page {
    id: shell

    property RoutePage page
    property AppRouter router
    readonly property ShellController controller: page ? page.controller as ShellController : null

    objectName: "shellScreen"

    Loader {
        anchors.fill: parent
        active: shell.controller !== null
        sourceComponent: ScaffoldWithNav {
            controller: shell.controller
            router: shell.router
            currentPage: stack.topItem

            PageStack {
                id: stack
                objectName: "shellStack"
                anchors.fill: parent
                pages: shell.page ? shell.page.pages : null
                router: shell.router
            }
        }
    }
    PageStack {
        objectName: "shellStack"
        anchors.fill: parent
        visible: shell.controller === null
        pages: shell.controller === null && shell.page ? shell.page.pages : null
        router: shell.router
    }
}
