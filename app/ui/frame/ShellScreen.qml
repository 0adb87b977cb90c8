import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The frame around the main pages; its own stack shows the pages opened inside it.
Page {
    id: shell

    property RoutePage page
    property AppRouter router

    objectName: "shellScreen"

    ScaffoldWithNav {
        anchors.fill: parent
        controller: shell.page ? shell.page.controller as ShellController : null
        router: shell.router

        PageStack {
            id: stack
            objectName: "shellStack"
            anchors.fill: parent
            pages: shell.page ? shell.page.pages : null
            router: shell.router
        }
    }
}
