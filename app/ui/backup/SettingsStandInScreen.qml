import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The settings page while only its backup and data group is built.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property BackupGroupController controller:
        page ? page.controller as BackupGroupController : null

    objectName: "settingsScreen"
    readonly property string helpPage: "settings"
    background: PageGradient {}

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        visible: screen.controller !== null
        ScrollBar.vertical: ScrollBar {}

        Loader {
            id: column
            x: (parent.width - width) / 2
            y: 24
            width: Math.min(screen.width - 32, 720)
            active: screen.controller !== null
            sourceComponent: SettingsBackupGroup { controller: screen.controller }
        }
    }
}
