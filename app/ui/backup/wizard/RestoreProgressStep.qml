import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// The restore under way: nothing to press.
Item {
    id: step

    property BackupRestoreWizardController controller: null

    objectName: "restoreProgressStep"
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, 440)
        spacing: 16

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            running: true
            Material.accent: Theme.primary
        }
        Label {
            objectName: "restoreProgressLabel"
            Layout.fillWidth: true
            text: step.controller ? step.controller.progressText : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("wizard_restore_progress_warning", Texts.language)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
