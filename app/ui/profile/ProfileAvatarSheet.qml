import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The avatar editor at 85 % of the window: the title with a close button, the editor over a
// working copy, and the save button. Closing it any other way drops the working copy.
BottomSheet {
    id: sheet

    required property ProfileController controller
    property AvatarCustomizerController editor: null

    function openEditor() {
        editor = controller.openAvatarEditor()
        open()
    }

    objectName: "profileAvatarSheet"
    startFraction: 0.85
    maxFraction: 0.85

    Connections {
        target: sheet.controller
        function onAvatarSaved() { sheet.finish(true) }
    }

    ColumnLayout {
        anchors { fill: parent; margins: 16 }
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("customize_avatar", Texts.language)
                font: Theme.text.titleLarge.font
                color: Theme.onSurface
            }
            ToolButton {
                objectName: "profileAvatarClose"
                PlainToolTip { text: Texts.tr("close", Texts.language) }
                Accessible.name: Texts.tr("close", Texts.language)
                contentItem: MaterialIcon { name: "close"; size: 22; color: Theme.onSurfaceVariant }
                onClicked: sheet.finish(undefined)
            }
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: sheet.editor !== null
            sourceComponent: AvatarCustomizer { controller: sheet.editor }
        }
        ThemedButton {
            objectName: "profileAvatarSave"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            text: Texts.tr("save_changes", Texts.language)
            onClicked: sheet.controller.saveAvatar()
        }
    }
}
