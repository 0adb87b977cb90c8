import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// An outside web page: no browser is embedded, so the page is named with its address and opens
// in the default browser.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property WebViewController controller:
        page ? page.controller as WebViewController : null

    objectName: "webViewScreen"
    background: PageGradient {}

    ThemeCard {
        anchors.fill: content
        anchors.margins: -24
    }
    ColumnLayout {
        id: content
        visible: screen.controller !== null
        anchors.centerIn: parent
        width: Math.min(screen.width - 80, 520)
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 72
            height: 72
            radius: 36
            color: Theme.fade(Theme.primary, 0.12)
            MaterialIcon { anchors.centerIn: parent; name: "public"; size: 36; color: Theme.primary }
        }
        PlainLabel {
            objectName: "webViewTitle"
            Layout.fillWidth: true
            text: screen.controller ? screen.controller.title : ""
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            objectName: "webViewHost"
            Layout.fillWidth: true
            visible: text.length > 0
            text: screen.controller ? screen.controller.host : ""
            font: Theme.text.labelLarge.font
            color: Theme.primary
            horizontalAlignment: Text.AlignHCenter
        }
        PlainLabel {
            objectName: "webViewAddress"
            Layout.fillWidth: true
            text: screen.controller ? screen.controller.url : ""
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 4
            elide: Text.ElideRight
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("webview_external_notice", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        ThemedButton {
            objectName: "webViewOpenButton"
            Layout.fillWidth: true
            Layout.topMargin: 8
            iconName: "open_in_new"
            text: Texts.tr("webview_open_in_browser", Texts.language)
            onClicked: screen.controller.openInBrowser()
        }
        ThemedButton {
            objectName: "webViewCopyButton"
            Layout.fillWidth: true
            kind: "outlined"
            iconName: "content_copy"
            text: Texts.tr("webview_copy_address", Texts.language)
            onClicked: screen.controller.copyAddress()
        }
    }
}
