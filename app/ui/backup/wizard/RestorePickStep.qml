import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The first step: choose the archive to restore.
Item {
    id: step

    property BackupRestoreWizardController controller: null

    objectName: "restorePickStep"
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, 440)
        spacing: 18

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 96
            implicitHeight: 96
            radius: 48
            color: Theme.fade(Theme.primary, Theme.dark ? 0.2 : 0.1)
            MaterialIcon {
                anchors.centerIn: parent
                name: "folder_open"
                size: 48
                color: Theme.primary
            }
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("wizard_restore_step_picker_intro", Texts.language)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.bodyLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        ThemedButton {
            objectName: "restoreBrowse"
            Layout.alignment: Qt.AlignHCenter
            kind: "filled"
            iconName: "attach_file"
            text: Texts.tr("wizard_restore_button_browse", Texts.language)
            onClicked: step.controller.browse()
        }
    }
}
