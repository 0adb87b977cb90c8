import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The recovery code typed in three groups of four, the focus moving on as each fills, and the
// button that takes the hub registration back with it.
ColumnLayout {
    id: body

    property RecoveryCodeInputController controller: null
    readonly property var hints: ["ABCD", "EFGH", "JKLM"]

    objectName: "recoveryCodeInputSheet"
    spacing: 16

    Connections {
        target: body.controller
        function onFocusGroup(index) { groups.itemAt(index).input.forceActiveFocus() }
    }

    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: Texts.tr("recovery_input_title", Texts.language)
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: Texts.tr("recovery_input_instructions", Texts.language)
        font: Theme.text.bodyMedium.font
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        spacing: 10
        Repeater {
            id: groups
            model: 3
            delegate: FormTextField {
                id: group
                required property int index
                objectName: "recoveryGroup" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                maximumLength: 4
                placeholderText: body.hints[index]
                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                font.family: "monospace"
                font.pixelSize: 20
                font.bold: true
                font.letterSpacing: 2
                Component.onCompleted: input.horizontalAlignment = TextEdit.AlignHCenter
                onEdited: (value) => { if (body.controller) body.controller.setGroup(group.index, value) }
                onAccepted: if (body.controller) body.controller.submit()
            }
        }
    }

    PlainLabel {
        objectName: "recoveryInputError"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        visible: text.length > 0
        text: body.controller ? body.controller.error : ""
        font: Theme.text.bodyMedium.font
        color: Theme.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    ThemedButton {
        id: submit
        objectName: "recoveryInputSubmit"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 24
        Layout.preferredHeight: 52
        enabled: body.controller !== null && !body.controller.busy
        text: Texts.tr("recovery_input_submit", Texts.language)
        contentItem: Item {
            implicitHeight: 24
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: body.controller !== null && body.controller.busy
                running: visible
            }
            PlainLabel {
                anchors.centerIn: parent
                visible: !(body.controller !== null && body.controller.busy)
                text: Texts.tr("recovery_input_submit", Texts.language)
                font: Theme.text.labelLarge.font
                color: submit.textColor
            }
        }
        onClicked: body.controller.submit()
    }
}
