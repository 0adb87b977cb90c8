import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The frame around the main pages; its own stack shows the pages opened inside it.
Page {
    id: shell

    property RoutePage page
    property AppRouter router

    objectName: "shellScreen"

    PageStack {
        objectName: "shellStack"
        anchors.fill: parent
        pages: shell.page ? shell.page.pages : null
    }
}
