import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The secret that opens the archive: its recovery code or its passphrase. The typed text goes
// to the controller once and the field is emptied.
ColumnLayout {
    id: step

    property BackupRestoreWizardController controller: null

    function submit() {
        if (!controller)
            return
        controller.submitSecret(field.text)
        field.clear()
    }

    objectName: "restoreSecretStep"
    spacing: 8
    Component.onCompleted: field.focusInput()
    Component.onDestruction: field.clear()

    StepHeading { text: step.controller ? step.controller.secretPrompt : "" }
    SecretField {
        id: field
        objectName: "restoreSecret"
        Layout.fillWidth: true
        label: step.controller ? step.controller.secretLabel : ""
        hasError: step.controller !== null && step.controller.secretError.length > 0
        onAccepted: step.submit()
    }
    Label {
        objectName: "restoreSecretError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: step.controller ? step.controller.secretError : ""
        textFormat: Text.PlainText
        font: Theme.text.bodySmall.font
        color: Theme.error
        wrapMode: Text.WordWrap
    }
    Label {
        Layout.fillWidth: true
        Layout.topMargin: 2
        text: Texts.tr("wizard_restore_step_secret_hint", Texts.language)
        textFormat: Text.PlainText
        font: Theme.text.bodySmall.font
        color: Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    Item { Layout.preferredHeight: 14 }
    WizardFoot {
        Layout.fillWidth: true
        backName: "restoreSecretBack"
        nextName: "restoreSecretContinue"
        backText: Texts.tr("wizard_restore_button_back", Texts.language)
        nextText: Texts.tr("wizard_restore_button_continue", Texts.language)
        onBackClicked: step.controller.back()
        onNextClicked: step.submit()
    }
}
