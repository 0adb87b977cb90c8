import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// Undoes the last restore while the core keeps the database from before it: its age and the
// hours left of its day. Takes no room while there is no such copy; busy while the copy goes
// back (the application then closes).
SettingsEntryRow {
    id: tile

    property RollbackController controller: null

    objectName: "settingsRollback"
    visible: controller !== null && controller.shown
    enabled: controller !== null && !controller.busy
    iconName: "history"
    iconColor: Theme.dark ? "#FFB74D" : "#EF6C00"
    title: Texts.tr("backup_rollback_title", Texts.language)
    subtitle: controller ? controller.subtitle : ""
    onClicked: controller.confirm()

    Component.onCompleted: if (controller) controller.start()
    onControllerChanged: if (controller) controller.start()

    BusyIndicator {
        objectName: "settingsRollbackBusy"
        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        width: 28
        height: 28
        running: tile.controller !== null && tile.controller.busy
        visible: running
        Material.accent: Theme.primary
    }
}
