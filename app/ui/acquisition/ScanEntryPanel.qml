import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The typed entry: this screen has no camera, so the panel says so and offers the ISBN field
// with its search button; Enter in the field and the button both submit it.
Flickable {
    id: panel

    required property ScanScreenController controller

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 32)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(panel.width - 48, 440)
        x: (panel.width - width) / 2
        y: Math.max(16, (panel.contentHeight - implicitHeight) / 2)
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 88
            implicitHeight: 88
            radius: 44
            color: Theme.fade(Theme.primary, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: "no_photography"
                size: 42
                color: Theme.primary
            }
        }
        PlainLabel {
            objectName: "cameraUnavailable"
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: Texts.tr("camera_error", Texts.language)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.onSurface
            font: Theme.text.titleMedium.font
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: Texts.tr("or_manual_entry", Texts.language)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.onSurfaceVariant
            font: Theme.text.bodyMedium.font
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.bottomMargin: 6
            Layout.leftMargin: 4
            text: Texts.tr("enter_isbn", Texts.language)
            color: Theme.onSurfaceVariant
            font: Theme.text.labelLarge.font
        }
        FormTextField {
            id: field
            objectName: "isbnField"
            Layout.fillWidth: true
            placeholderText: "978..."
            inputMethodHints: Qt.ImhDigitsOnly
            text: panel.controller ? panel.controller.isbnText : ""
            font.family: "monospace"
            font.pixelSize: Theme.text.bodyLarge.font.pixelSize
            font.letterSpacing: 2
            leading: MaterialIcon {
                width: 40
                height: 40
                name: "qr_code"
                size: 20
                color: Theme.onSurfaceVariant
            }
            onEdited: (value) => { if (panel.controller) panel.controller.isbnText = value }
            onAccepted: panel.controller.submit()
            Component.onCompleted: field.input.forceActiveFocus()
        }
        ThemedButton {
            objectName: "searchIsbnButton"
            Layout.fillWidth: true
            Layout.topMargin: 12
            iconName: "search"
            text: Texts.tr("tooltip_search_isbn", Texts.language)
            onClicked: panel.controller.submit()
        }
    }
}
