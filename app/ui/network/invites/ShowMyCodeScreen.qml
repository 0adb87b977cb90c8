import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The full page with this library's code ("show_my_code"), for a library beside this one.
Page {
    id: screen

    property RoutePage page
    property AppRouter router

    objectName: "showMyCodeScreen"
    background: PageGradient {}

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        Column {
            width: Math.min(scroll.availableWidth - 48, 440)
            x: (scroll.availableWidth - width) / 2
            topPadding: 24
            bottomPadding: 24
            spacing: 20

            PlainLabel {
                width: parent.width
                text: Texts.tr("show_my_code", Texts.language)
                font.family: Theme.text.headlineMedium.font.family
                font.pixelSize: Theme.text.headlineMedium.font.pixelSize
                font.weight: Font.Bold
                color: Theme.onSurface
                Accessible.role: Accessible.Heading
            }
            ShareContactView {
                width: parent.width
                controller: screen.page ? screen.page.controller as InviteLinkController : null
            }
        }
    }
}
