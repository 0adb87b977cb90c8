pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The avatar editor: the preview above a scrolling list of sections, the style first and then
// those of the style's family. Every choice goes to the controller, which reports it at once.
ColumnLayout {
    id: editor

    required property AvatarCustomizerController controller

    objectName: "avatarCustomizer"
    spacing: 24

    AvatarPreview {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        controller: editor.controller
    }

    ListView {
        id: list
        objectName: "avatarSections"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 12
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 2000
        model: editor.controller.sections
        ScrollBar.vertical: ScrollBar {}
        delegate: AvatarSection {
            width: ListView.view.width
            onChipChosen: (field, id) => editor.controller.choose(field, id)
            onSwatchChosen: (field, id) => editor.controller.chooseColor(field, id)
        }
    }
}
