pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The backup group of the settings: the automatic backups' status card, the catalogue export,
// the full backup, the full restore (the wizard, as a page), the catalogue restore and, while the
// core keeps a copy from before the last restore, the rollback tile. Each row starts its action
// of the window (its dialogs and messages outlive the page).
ColumnLayout {
    id: group

    required property BackupGroupController controller
    property AppRouter router: null
    // Greens a little lighter on a dark surface, so the icons keep their contrast.
    readonly property color green: Theme.dark ? "#66BB6A" : "#2E7D32"

    objectName: "settingsBackupGroup"
    spacing: 8

    AutoBackupStatusCard {
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        visible: group.controller !== null && group.controller.status !== null
        status: group.controller ? group.controller.status : null
    }
    SettingsEntryRow {
        objectName: "settingsExportCatalog"
        Layout.fillWidth: true
        iconName: "backup"
        iconColor: group.green
        title: Texts.tr("backup_export_catalog_title", Texts.language)
        subtitle: Texts.tr("backup_export_catalog_subtitle", Texts.language)
        helpTopicId: "backup_export_catalog"
        router: group.router
        onClicked: group.controller.exportCatalog()
    }
    SettingsEntryRow {
        objectName: "settingsFullBackup"
        Layout.fillWidth: true
        iconName: "security"
        iconColor: group.green
        title: Texts.tr("backup_full_title", Texts.language)
        subtitle: Texts.tr("backup_full_subtitle", Texts.language)
        helpTopicId: "backup_full"
        router: group.router
        onClicked: group.controller.fullBackup()
    }
    SettingsEntryRow {
        objectName: "settingsRestoreArchive"
        Layout.fillWidth: true
        iconName: "shield"
        iconColor: group.green
        title: Texts.tr("backup_restore_full_title", Texts.language)
        subtitle: Texts.tr("backup_restore_full_subtitle", Texts.language)
        helpTopicId: "backup_restore_full"
        router: group.router
        onClicked: group.controller.openRestoreWizard()
    }
    SettingsEntryRow {
        objectName: "settingsRestoreCatalog"
        Layout.fillWidth: true
        iconName: "restore"
        iconColor: Theme.dark ? "#EF5350" : "#C62828"
        title: Texts.tr("backup_restore_title", Texts.language)
        subtitle: Texts.tr("backup_restore_subtitle", Texts.language)
        helpTopicId: "backup_restore_json"
        router: group.router
        onClicked: group.controller.restoreCatalog()
    }
    RollbackTile {
        Layout.fillWidth: true
        controller: group.controller ? group.controller.rollback : null
    }
}
