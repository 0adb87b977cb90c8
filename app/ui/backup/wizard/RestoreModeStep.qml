import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Replace the library or merge the archive into it, (replacing an archive that holds it)
// whether the library's identity comes back too, and whether the archive's settings replace
// this installation's.
ColumnLayout {
    id: step

    property BackupRestoreWizardController controller: null
    readonly property bool replacing: controller !== null && controller.mode === "replace"

    objectName: "restoreModeStep"
    spacing: 10

    StepHeading { text: Texts.tr("wizard_restore_step_mode_title", Texts.language) }
    // The stored secret opened it: no need to type one.
    Rectangle {
        objectName: "restoreAutoUnlockChip"
        Layout.bottomMargin: 4
        visible: step.controller !== null && step.controller.autoUnlocked
        implicitWidth: chip.implicitWidth + 24
        implicitHeight: chip.implicitHeight + 12
        Layout.maximumWidth: step.width
        radius: height / 2
        color: Theme.primaryContainer
        RowLayout {
            id: chip
            anchors.centerIn: parent
            width: Math.min(implicitWidth, step.width - 24)
            spacing: 6
            MaterialIcon { name: "lock_open"; size: 18; color: Theme.onPrimaryContainer }
            Label {
                Layout.fillWidth: true
                text: step.controller ? step.controller.autoUnlockText : ""
                textFormat: Text.PlainText
                font: Theme.text.bodySmall.font
                color: Theme.onPrimaryContainer
                wrapMode: Text.WordWrap
            }
        }
    }
    RadioTile {
        objectName: "restoreModeReplace"
        Layout.fillWidth: true
        title: Texts.tr("wizard_restore_mode_replace_title", Texts.language)
        subtitle: Texts.tr("wizard_restore_mode_replace_subtitle", Texts.language)
        selected: step.replacing
        onClicked: step.controller.chooseMode("replace")
    }
    RadioTile {
        objectName: "restoreModeMerge"
        Layout.fillWidth: true
        title: Texts.tr("wizard_restore_mode_merge_title", Texts.language)
        subtitle: Texts.tr("wizard_restore_mode_merge_subtitle", Texts.language)
        selected: !step.replacing
        onClicked: step.controller.chooseMode("merge")
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: step.controller !== null && step.controller.identityChoiceShown
        spacing: 6
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 6
            implicitHeight: 1
            color: Theme.fade(Theme.onSurface, 0.12)
        }
        RestoreTickTile {
            objectName: "restoreIdentity"
            boxName: "restoreIdentityBox"
            Layout.fillWidth: true
            ticked: step.controller !== null && step.controller.restoreIdentity
            title: Texts.tr("wizard_restore_identity_checkbox_title", Texts.language)
            subtitle: Texts.tr("wizard_restore_identity_checkbox_subtitle", Texts.language)
            onClicked: step.controller.chooseRestoreIdentity(!ticked)
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 6
        implicitHeight: 1
        color: Theme.fade(Theme.onSurface, 0.12)
    }
    // Whose settings the library keeps: this installation's unless the archive's are chosen.
    RestoreTickTile {
        objectName: "restoreSettings"
        boxName: "restoreSettingsBox"
        Layout.fillWidth: true
        ticked: step.controller !== null && step.controller.restoreSettings
        title: Texts.tr("wizard_restore_settings_checkbox_title", Texts.language)
        subtitle: Texts.tr("wizard_restore_settings_checkbox_subtitle", Texts.language)
        onClicked: step.controller.chooseRestoreSettings(!ticked)
    }
    Label {
        objectName: "restoreSettingsNote"
        Layout.fillWidth: true
        text: step.controller ? step.controller.settingsNote : ""
        textFormat: Text.PlainText
        font: Theme.text.bodySmall.font
        color: Theme.primary
        wrapMode: Text.WordWrap
    }
    Item { Layout.preferredHeight: 14 }
    WizardFoot {
        Layout.fillWidth: true
        backName: "restoreModeBack"
        nextName: "restoreModeContinue"
        backText: Texts.tr("wizard_restore_button_back", Texts.language)
        nextText: Texts.tr("wizard_restore_button_continue", Texts.language)
        onBackClicked: step.controller.back()
        onNextClicked: step.controller.toConfirm()
    }
}
