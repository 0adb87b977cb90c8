import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Review page for the avatar editor until the profile's sheet hosts it.
Page {
    id: screen

    property RoutePage page
    property AppRouter router

    objectName: "avatarCustomizerPreview"
    background: PageGradient {}

    AvatarCustomizer {
        anchors.fill: parent
        anchors.margins: 16
        controller: screen.page.controller as AvatarCustomizerController
    }
}
