import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Review page for the avatar editor until the profile's sheet hosts it: as wide as that sheet.
Page {
    id: screen

    property RoutePage page
    property AppRouter router

    objectName: "avatarCustomizerPreview"
    background: PageGradient {}

    AvatarCustomizer {
        anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        anchors.topMargin: 16
        width: Math.min(parent.width - 32, 608)
        controller: screen.page.controller as AvatarCustomizerController
    }
}
