pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The modules group: its rows in page order, each built once; a row the search or its rule
// hides takes no room.
ColumnLayout {
    id: group

    required property SettingsController controller
    property AppRouter router: null

    objectName: "modulesSettings"
    spacing: 6

    Repeater {
        model: group.controller ? group.controller.modules : null
        delegate: ModuleRowDelegate {
            Layout.fillWidth: true
            controller: group.controller
            router: group.router
        }
    }
}
