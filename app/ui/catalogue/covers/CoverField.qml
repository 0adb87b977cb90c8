import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The cover the new book will get: a small preview, whether a look-up is running or no cover
// was found, and the buttons that take a cover from the camera (only with one) or an image file.
Rectangle {
    id: field

    required property AddBookController controller
    readonly property bool looking: controller.fetchingDetails
    readonly property bool hasCover: controller.coverAddress.length > 0
    readonly property color tint: looking ? "#1E88E5" : hasCover ? "#43A047" : "#9E9E9E"

    objectName: "coverField"
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Theme.fade(tint, 0.05)
    border.width: 1
    border.color: Theme.fade(tint, 0.4)
    Behavior on implicitHeight { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    RowLayout {
        id: row
        anchors { fill: parent; margins: 12 }
        spacing: 16

        Rectangle {
            Layout.preferredWidth: 60
            Layout.preferredHeight: 90
            radius: 6
            clip: true
            color: Theme.fade(Theme.onSurface, 0.08)
            MaterialIcon {
                anchors.centerIn: parent
                visible: !field.looking && !field.hasCover
                name: "image_not_supported"
                size: 26
                color: Theme.onSurfaceVariant
            }
            ShimmerLoading {
                objectName: "shimmer"
                anchors.fill: parent
                visible: field.looking
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: Theme.fade("#1E88E5", 0.6)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "menu_book"
                        size: 26
                        color: Theme.fade("white", 0.7)
                    }
                }
            }
            CachedBookCover {
                objectName: "coverPreview"
                anchors.fill: parent
                visible: !field.looking && field.hasCover
                coverUrl: field.controller.coverAddress
                title: field.controller.title
                borderRadius: 6
                placeholder: Rectangle {
                    color: Theme.fade(Theme.onSurface, 0.08)
                    MaterialIcon { anchors.centerIn: parent; name: "image"; size: 24; color: Theme.onSurfaceVariant }
                }
                errorView: Rectangle {
                    color: Theme.fade(Theme.onSurface, 0.08)
                    MaterialIcon { anchors.centerIn: parent; name: "broken_image"; size: 24; color: Theme.onSurfaceVariant }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            PlainLabel {
                Layout.fillWidth: true
                visible: field.looking || !field.hasCover
                text: Texts.tr(field.looking ? "looking_up_isbn" : "no_cover_available", Texts.language)
                color: field.looking ? "#1E88E5" : Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
            RowLayout {
                spacing: 4
                ToolButton {
                    objectName: "coverTakePhoto"
                    visible: field.controller.canTakePhoto
                    enabled: !field.looking
                    PlainToolTip { text: Texts.tr("cover_take_photo_tooltip", Texts.language) }
                    Accessible.name: Texts.tr("cover_take_photo_tooltip", Texts.language)
                    contentItem: MaterialIcon { name: "photo_camera"; size: 20; color: Theme.primary }
                    onClicked: field.controller.takePhoto()
                }
                ToolButton {
                    objectName: "coverChooseFile"
                    visible: field.controller.canPickCover
                    enabled: !field.looking
                    PlainToolTip { text: Texts.tr("cover_choose_file", Texts.language) }
                    Accessible.name: Texts.tr("cover_choose_file", Texts.language)
                    contentItem: MaterialIcon { name: "photo_library"; size: 20; color: Theme.primary }
                    onClicked: field.controller.pickCover()
                }
            }
        }
    }
}
