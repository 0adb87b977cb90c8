import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A field for a secret: masked with "•" until the eye shows it, Enter submits. The text stays in
// the field only until the owner takes it; `clear()` empties it (the dialog clears its fields
// whenever it closes).
Rectangle {
    id: field

    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property bool masked: true
    property string label
    property bool hasError: false
    // A field that shares its mask with another leaves the eye's choice to its owner.
    property bool ownsMask: true

    signal accepted()
    signal maskToggled()

    function clear() {
        input.clear()
        if (ownsMask)
            masked = true
    }
    function focusInput() {
        input.forceActiveFocus()
    }

    // The box of every text field (AppTextField).
    implicitHeight: 56
    radius: Theme.input.radius
    color: Theme.input.fill
    border.width: field.hasError ? Theme.input.errorWidth
                  : input.activeFocus ? Theme.input.focusedWidth : Theme.input.borderWidth
    border.color: field.hasError ? Theme.input.errorColor
                  : input.activeFocus ? Theme.input.focusedColor : Theme.input.borderColor

    RowLayout {
        anchors { fill: parent; leftMargin: Theme.input.paddingH; rightMargin: 4 }
        spacing: 4

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 0

            Label {
                visible: field.label.length > 0
                text: field.label
                textFormat: Text.PlainText
                font: Theme.text.bodySmall.font
                color: input.activeFocus ? Theme.primary : Theme.onSurfaceVariant
            }
            TextField {
                id: input
                objectName: field.objectName + "Input"
                Layout.fillWidth: true
                background: null
                leftPadding: 0
                rightPadding: 0
                topPadding: 2
                bottomPadding: 2
                color: Theme.onSurface
                font: Theme.text.bodyLarge.font
                echoMode: field.masked ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    | Qt.ImhNoAutoUppercase
                onAccepted: field.accepted()
            }
        }
        ToolButton {
            objectName: field.objectName + "Eye"
            Accessible.name: Texts.tr(field.masked ? "secret_show" : "secret_hide", Texts.language)
            contentItem: MaterialIcon {
                name: field.masked ? "visibility" : "visibility_off"
                color: Theme.onSurfaceVariant
            }
            onClicked: {
                if (field.ownsMask)
                    field.masked = !field.masked
                field.maskToggled()
            }
        }
    }
}
