import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The body of the naming flash: the library's name, ready to be replaced. Enter saves a changed
// name; leaving with a changed name saves it too and says so.
ColumnLayout {
    id: editor

    property FlashBarController controller
    property string flashId
    property int editorId: 0

    objectName: "flashLibraryNameEditor"
    spacing: 8

    onControllerChanged: {
        if (controller && editorId === 0) {
            editorId = controller.newNameEditor()
            field.text = controller.currentLibraryName
        }
    }
    Component.onDestruction: if (controller) controller.editorClosing(editorId, field.text)

    RowLayout {
        Layout.fillWidth: true
        Layout.rightMargin: 28
        spacing: 10
        FlashIconBadge { icon: "edit" }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("flash_customize_library_name", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }
    AppTextField {
        id: field
        objectName: "flashLibraryNameField"
        iconName: "menu_book"
        Layout.fillWidth: true
        Layout.maximumWidth: 480
        implicitHeight: 38
        maximumLength: 30
        placeholderText: Texts.tr("flash_library_name_hint", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: 14
        onTextEdited: if (editor.controller) editor.controller.nameEdited(editor.editorId)
        onAccepted: if (editor.controller) editor.controller.submitName(editor.editorId, text)
    }
}
