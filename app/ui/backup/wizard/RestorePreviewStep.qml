pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What the archive says about itself, before any secret.
ColumnLayout {
    id: step

    property BackupRestoreWizardController controller: null

    objectName: "restorePreviewStep"
    spacing: 4

    StepHeading { text: Texts.tr("wizard_restore_step_preview_title", Texts.language) }
    Repeater {
        model: step.controller ? step.controller.previewRows : []
        delegate: KeyValueRow {
            required property var modelData
            required property int index
            objectName: "restorePreviewRow" + index
            Layout.fillWidth: true
            label: modelData.label
            value: modelData.value
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 14
        Layout.bottomMargin: 10
        implicitHeight: 1
        color: Theme.fade(Theme.onSurface, 0.12)
    }
    StepHeading {
        text: Texts.tr("wizard_restore_step_preview_content", Texts.language)
        small: true
    }
    Repeater {
        model: step.controller ? step.controller.contentRows : []
        delegate: KeyValueRow {
            required property var modelData
            Layout.fillWidth: true
            label: modelData.label
            value: modelData.value
        }
    }
    Item { Layout.preferredHeight: 14 }
    WizardFoot {
        Layout.fillWidth: true
        backName: "restoreCancel"
        nextName: "restorePreviewContinue"
        backText: Texts.tr("wizard_restore_button_cancel", Texts.language)
        nextText: Texts.tr("wizard_restore_button_continue", Texts.language)
        onBackClicked: step.controller.cancel()
        onNextClicked: step.controller.continueToSecret()
    }
}
