pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// The archive sheet of the automatic backups: the switch, the nudge towards a full backup, a run
// now, the archives with a restore each, the undo of the last restore while it is possible, and
// clearing every automatic archive. Taller than the window, it scrolls.
Flickable {
    id: body

    property AutoBackupSheetController controller: null

    objectName: "autoBackupSheet"
    implicitHeight: column.implicitHeight + 24
    contentHeight: implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        x: 20
        width: body.width - 40
        spacing: 12

        Label {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: Texts.tr("auto_backup_sheet_title", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }

        ModuleSwitchRow {
            objectName: "autoBackupSwitch"
            Layout.fillWidth: true
            iconName: "backup"
            title: Texts.tr("auto_backup_sheet_toggle_label", Texts.language)
            subtitle: Texts.tr("auto_backup_sheet_toggle_subtitle", Texts.language)
            value: body.controller !== null && body.controller.enabled
            onToggledTo: (on) => body.controller.toggle(on)
        }

        // The nudge towards a full backup that can carry the library's identity.
        Rectangle {
            objectName: "autoBackupNudge"
            Layout.fillWidth: true
            visible: body.controller !== null && body.controller.nudgeShown
            implicitHeight: nudge.implicitHeight + 28
            radius: 14
            color: Theme.fade(Theme.tertiary, Theme.dark ? 0.16 : 0.08)
            border.width: 1
            border.color: Theme.fade(Theme.tertiary, 0.3)

            ColumnLayout {
                id: nudge
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    MaterialIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "security"
                        size: 22
                        color: Theme.tertiary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: Texts.tr("auto_backup_clone_nudge_title", Texts.language)
                            textFormat: Text.PlainText
                            font: Theme.text.titleSmall.font
                            color: Theme.onSurface
                            wrapMode: Text.WordWrap
                        }
                        Label {
                            Layout.fillWidth: true
                            text: Texts.tr("auto_backup_clone_nudge_body", Texts.language)
                            textFormat: Text.PlainText
                            font: Theme.text.bodySmall.font
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.WordWrap
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    layoutDirection: Qt.RightToLeft
                    spacing: 8
                    ThemedButton {
                        objectName: "autoBackupNudgeExport"
                        kind: "filled"
                        text: Texts.tr("auto_backup_clone_nudge_export", Texts.language)
                        onClicked: body.controller.exportWithIdentity()
                    }
                    ThemedButton {
                        objectName: "autoBackupNudgeSnooze"
                        kind: "text"
                        text: Texts.tr("auto_backup_clone_nudge_snooze", Texts.language)
                        onClicked: body.controller.snoozeNudge()
                    }
                }
            }
        }

        ThemedButton {
            objectName: "autoBackupRunNow"
            Layout.fillWidth: true
            Layout.topMargin: 4
            kind: "filled"
            enabled: body.controller !== null && !body.controller.running && !body.controller.clearing
            iconName: body.controller !== null && body.controller.running ? "" : "bolt"
            text: Texts.tr("auto_backup_sheet_run_now", Texts.language)
            onClicked: body.controller.runNow()
            BusyIndicator {
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                width: 22
                height: 22
                padding: 0
                visible: running
                running: body.controller !== null && body.controller.running
                Material.accent: Theme.primary
            }
        }

        SubgroupHeading {
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: Texts.tr("auto_backup_sheet_section_archives", Texts.language)
        }

        BusyIndicator {
            objectName: "autoBackupArchivesLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: running
            running: body.controller !== null && body.controller.loading
            Material.accent: Theme.primary
        }
        Label {
            objectName: "autoBackupNoArchives"
            Layout.fillWidth: true
            visible: body.controller !== null && !body.controller.loading
                     && body.controller.archives.count === 0
            text: Texts.tr("auto_backup_sheet_no_archives", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: body.controller ? body.controller.archives : null
            delegate: ArchiveRow {
                required property int index
                required property string path
                required property string time
                required property string size
                objectName: "autoBackupArchive" + index
                Layout.fillWidth: true
                iconName: "shield"
                title: time
                subtitle: size
                actionText: Texts.tr("auto_backup_sheet_restore_archive", Texts.language)
                onActionClicked: body.controller.restoreArchive(path)
            }
        }

        ArchiveRow {
            objectName: "autoBackupRollback"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: body.controller !== null && body.controller.rollbackShown
            accent: Theme.tertiary
            iconName: "history"
            title: Texts.tr("backup_rollback_title", Texts.language)
            subtitle: body.controller ? body.controller.rollbackSubtitle : ""
            actionText: Texts.tr("backup_rollback_button_undo", Texts.language)
            onActionClicked: body.controller.undoLastRestore()
        }

        ThemedButton {
            objectName: "autoBackupClearAll"
            Layout.alignment: Qt.AlignLeft
            Layout.topMargin: 4
            visible: body.controller !== null && body.controller.archives.count > 0
            enabled: body.controller !== null && !body.controller.clearing
            kind: "text"
            iconName: "delete_sweep"
            text: Texts.tr("auto_backup_sheet_clear_all", Texts.language)
            ink: Theme.error
            onClicked: body.controller.clearAll()
        }
    }
}
