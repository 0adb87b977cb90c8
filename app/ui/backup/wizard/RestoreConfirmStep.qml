import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The last word before the restore: what it will do.
ColumnLayout {
    id: step

    property BackupRestoreWizardController controller: null

    objectName: "restoreConfirmStep"
    spacing: 12

    StepHeading { text: Texts.tr("wizard_restore_step_confirm_title", Texts.language) }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: summary.implicitHeight + 32
        radius: 14
        color: Theme.fade(Theme.onSurface, Theme.dark ? 0.07 : 0.045)
        border.width: 1
        border.color: Theme.fade(Theme.onSurface, 0.08)
        RowLayout {
            id: summary
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      margins: 16 }
            spacing: 12
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: step.controller !== null && step.controller.mode === "replace"
                      ? "swap_horiz" : "merge_type"
                color: Theme.primary
            }
            Label {
                objectName: "restoreConfirmSummary"
                Layout.fillWidth: true
                text: step.controller ? step.controller.confirmSummary : ""
                textFormat: Text.PlainText
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: step.controller !== null && step.controller.restartWarningShown
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "info_outline"
            size: 18
            color: Theme.onSurfaceVariant
        }
        Label {
            objectName: "restoreRestartWarning"
            Layout.fillWidth: true
            text: Texts.tr("wizard_restore_confirm_restart_warning", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
    Item { Layout.preferredHeight: 14 }
    WizardFoot {
        Layout.fillWidth: true
        backName: "restoreConfirmBack"
        nextName: "restoreRun"
        backText: Texts.tr("wizard_restore_button_back", Texts.language)
        nextText: Texts.tr("wizard_restore_button_restore", Texts.language)
        nextIcon: "restart_alt"
        onBackClicked: step.controller.back()
        onNextClicked: step.controller.restore()
    }
}
