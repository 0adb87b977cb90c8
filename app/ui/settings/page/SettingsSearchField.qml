import QtQuick
import Vellumora.Ui

// The settings' search box: every keystroke searches, as typed (spaces included); the clear
// button empties it.
Item {
    id: box

    required property SettingsController controller

    objectName: "settingsSearchBox"
    implicitHeight: 52

    AppTextField {
        anchors.fill: parent
        objectName: "settingsSearchField"
        iconName: "search"
        clearable: true
        clearObjectName: "settingsSearchClear"
        font: Theme.text.bodyLarge.font
        placeholderText: Texts.tr("settings_search_hint", Texts.language)
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextChanged: if (box.controller) box.controller.setQuery(text)
    }
}
