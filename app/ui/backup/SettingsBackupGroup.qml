pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The backup and data group of the settings: the automatic backups' status card, then a card per
// action. The settings page lays it out; each card starts its action of the window (its dialogs
// and messages outlive the page).
ColumnLayout {
    id: group

    required property BackupGroupController controller
    // The settings page names the group already.
    property bool showTitle: true

    objectName: "settingsBackupGroup"
    spacing: 10

    SectionHeader {
        Layout.fillWidth: true
        visible: group.showTitle
        title: Texts.tr("settings_backup_section_title", Texts.language)
        subtitle: Texts.tr("settings_backup_section_subtitle", Texts.language)
    }
    AutoBackupStatusCard {
        Layout.fillWidth: true
        Layout.bottomMargin: 4
        visible: group.controller !== null && group.controller.status !== null
        status: group.controller ? group.controller.status : null
    }
    ActionOptionCard {
        objectName: "settingsFullBackup"
        Layout.fillWidth: true
        tinted: false
        tint: Theme.primary
        iconName: "enhanced_encryption"
        title: Texts.tr("backup_full_title", Texts.language)
        description: Texts.tr("backup_full_help", Texts.language)
        onClicked: group.controller.fullBackup()
    }
    ActionOptionCard {
        objectName: "settingsExportCatalog"
        Layout.fillWidth: true
        tinted: false
        tint: "#2E7D32"
        iconName: "file_download"
        title: Texts.tr("backup_export_catalog_title", Texts.language)
        description: Texts.tr("backup_export_catalog_help", Texts.language)
        onClicked: group.controller.exportCatalog()
    }
    ActionOptionCard {
        objectName: "settingsRestoreCatalog"
        Layout.fillWidth: true
        tinted: false
        tint: "#1565C0"
        iconName: "settings_backup_restore"
        title: Texts.tr("backup_restore_catalog_title", Texts.language)
        description: Texts.tr("backup_restore_catalog_help", Texts.language)
        onClicked: group.controller.restoreCatalog()
    }
    ActionOptionCard {
        objectName: "settingsRestoreArchive"
        Layout.fillWidth: true
        tinted: false
        tint: "#6A1B9A"
        iconName: "restore"
        title: Texts.tr("settings_restore_archive_title", Texts.language)
        description: Texts.tr("settings_restore_archive_help", Texts.language)
        onClicked: group.controller.openRestoreWizard()
    }
    ActionOptionCard {
        objectName: "settingsImportBookList"
        Layout.fillWidth: true
        tinted: false
        tint: "#FFA726"
        iconName: "menu_book"
        title: Texts.tr("migration_card_csv_title", Texts.language)
        description: Texts.tr("migration_card_csv_subtitle", Texts.language)
        onClicked: group.controller.importBookList()
    }
    ActionOptionCard {
        objectName: "settingsMigrationWizard"
        Layout.fillWidth: true
        tinted: false
        tint: "#42A5F5"
        iconName: "move_to_inbox"
        title: Texts.tr("migration_wizard_screen_title", Texts.language)
        description: Texts.tr("settings_migration_wizard_help", Texts.language)
        onClicked: group.controller.openMigrationWizard()
    }

    SectionHeader {
        Layout.fillWidth: true
        Layout.topMargin: 14
        visible: group.showTitle
        title: Texts.tr("settings_data_section_title", Texts.language)
        subtitle: Texts.tr("settings_data_section_subtitle", Texts.language)
    }
    // Inside the settings page's group: a heading like the page's other sub-groups.
    SubgroupHeading {
        Layout.fillWidth: true
        Layout.topMargin: 6
        visible: !group.showTitle
        text: Texts.tr("settings_data_section_title", Texts.language)
    }
    ActionOptionCard {
        objectName: "settingsReset"
        Layout.fillWidth: true
        tint: "#C62828"
        iconName: "delete_forever"
        title: "Réinitialiser l'application"
        description: Texts.tr("settings_reset_help", Texts.language)
        onClicked: group.controller.reset()
    }
}
