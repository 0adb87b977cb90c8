import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Stands in for a screen that is not built yet: it names the screen, the location and the
// arguments the route gave it.
Page {
    id: placeholder

    property RoutePage page
    property AppRouter router

    objectName: "placeholderScreen"
    background: PageGradient {}

    ThemeCard {
        anchors.centerIn: content
        width: content.width + 48
        height: content.implicitHeight + 48
    }

    ColumnLayout {
        id: content

        anchors.centerIn: parent
        width: Math.min(placeholder.width - 80, 520)
        spacing: 12

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "auto_stories"
            size: 40
            color: Theme.primary
        }

        PlainLabel {
            objectName: "placeholderTitle"
            Layout.fillWidth: true
            text: placeholder.page ? placeholder.page.screen : ""
            font: Theme.text.headlineLarge.font
            color: Theme.text.headlineLarge.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            objectName: "placeholderLocation"
            Layout.fillWidth: true
            text: placeholder.page ? placeholder.page.location : ""
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
        }
        PlainLabel {
            objectName: "placeholderArgs"
            visible: text.length > 0
            Layout.fillWidth: true
            text: placeholder.page ? placeholder.page.argsText : ""
            font.family: "monospace"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("placeholder_screen_message", Texts.language)
            font: Theme.text.bodySmall.font
            color: Theme.text.bodySmall.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        ThemedButton {
            objectName: "placeholderBack"
            Layout.alignment: Qt.AlignHCenter
            kind: "outlined"
            iconName: "arrow_back"
            visible: placeholder.router ? placeholder.router.canPop : false
            text: Texts.tr("back", Texts.language)
            onClicked: placeholder.router.pop()
        }
    }
}
