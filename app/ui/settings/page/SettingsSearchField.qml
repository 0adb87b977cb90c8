import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The settings' search box: every keystroke searches, as typed (spaces included); the clear
// button empties it.
Rectangle {
    id: box

    required property SettingsController controller

    objectName: "settingsSearchBox"
    implicitHeight: 52
    radius: 12
    color: Theme.card.background
    border.width: input.activeFocus ? 2 : Theme.card.borderWidth
    border.color: input.activeFocus ? Theme.primary : Theme.card.borderColor

    RowLayout {
        anchors { fill: parent; leftMargin: 14; rightMargin: 4 }
        spacing: 10

        MaterialIcon {
            name: "search"
            size: 22
            color: input.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        }
        TextField {
            id: input
            objectName: "settingsSearchField"
            Layout.fillWidth: true
            background: null
            leftPadding: 0
            rightPadding: 0
            color: Theme.onSurface
            font: Theme.text.bodyLarge.font
            placeholderText: Texts.tr("settings_search_hint", Texts.language)
            placeholderTextColor: Theme.onSurfaceVariant
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: if (box.controller) box.controller.setQuery(text)
        }
        ToolButton {
            objectName: "settingsSearchClear"
            visible: input.text.length > 0
            Accessible.name: Texts.tr("action_clear", Texts.language)
            ToolTip.text: Texts.tr("action_clear", Texts.language)
            ToolTip.visible: hovered
            ToolTip.delay: 600
            contentItem: MaterialIcon { name: "close"; size: 20; color: Theme.onSurfaceVariant }
            onClicked: input.clear()
        }
    }
}
