pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// How the restore ended. A failure leaves the library as it was and offers to try again; a
// success shows what the library holds now, and its one button closes the application.
ColumnLayout {
    id: step

    property BackupRestoreWizardController controller: null
    readonly property bool succeeded: controller !== null && controller.succeeded

    objectName: "restoreResultStep"
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        spacing: 12
        Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 24
            color: step.succeeded ? Theme.fade("#2E7D32", Theme.dark ? 0.28 : 0.12)
                                  : Theme.fade(Theme.error, Theme.dark ? 0.28 : 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: step.succeeded ? "check_circle" : "error"
                size: 32
                color: step.succeeded ? (Theme.dark ? "#81C784" : "#2E7D32") : Theme.error
            }
        }
        Label {
            objectName: "restoreResultTitle"
            Layout.fillWidth: true
            text: Texts.tr(step.succeeded ? "wizard_restore_step_result_success_title"
                                          : "wizard_restore_step_result_failure_title",
                           Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    // Failure.
    PlainLabel {
        objectName: "restoreResultError"
        Layout.fillWidth: true
        visible: !step.succeeded
        text: step.controller ? step.controller.errorText : ""
        font: Theme.text.bodyMedium.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }
    RowLayout {
        Layout.fillWidth: true
        visible: !step.succeeded
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "verified_user"
            size: 18
            color: Theme.dark ? "#81C784" : "#2E7D32"
        }
        Label {
            objectName: "restoreResultIntact"
            Layout.fillWidth: true
            text: Texts.tr("wizard_restore_step_result_failure_intact", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }

    // Success.
    Repeater {
        model: step.succeeded && step.controller ? step.controller.summaryRows : []
        delegate: KeyValueRow {
            required property var modelData
            required property int index
            objectName: "restoreSummaryRow" + index
            Layout.fillWidth: true
            label: modelData.label
            value: modelData.value
        }
    }

    Item { Layout.preferredHeight: 14 }
    WizardFoot {
        Layout.fillWidth: true
        visible: !step.succeeded
        backName: "restoreClose"
        nextName: "restoreRetry"
        backText: Texts.tr("wizard_restore_button_close", Texts.language)
        nextText: Texts.tr("wizard_restore_button_retry", Texts.language)
        nextIcon: "refresh"
        onBackClicked: step.controller.close()
        onNextClicked: step.controller.retry()
    }
    WizardFoot {
        Layout.fillWidth: true
        visible: step.succeeded
        nextName: "restoreFinish"
        nextText: step.controller ? step.controller.finishText : ""
        nextIcon: step.controller ? step.controller.finishIcon : ""
        onNextClicked: step.controller.finish()
    }
}
