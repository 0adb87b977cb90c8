import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The page of a location that no route serves.
Page {
    id: notFound

    property RoutePage page
    property AppRouter router

    objectName: "notFoundScreen"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(notFound.width - 48, 480)
        spacing: 16

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "error_outline"
            font.family: "Material Icons"
            font.pixelSize: 64
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("page_not_found_title", Texts.language)
            font.pixelSize: 22
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("page_not_found_message", Texts.language)
            opacity: 0.7
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "backToLibraryButton"
            Layout.alignment: Qt.AlignHCenter
            highlighted: true
            icon.name: "go-home"
            text: Texts.tr("back_to_library", Texts.language)
            onClicked: notFound.router.navigate("/books")
        }
    }
}
