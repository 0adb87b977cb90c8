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

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 64
            color: Theme.onSurfaceVariant
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("page_not_found_title", Texts.language)
            font: Theme.text.headlineMedium.font
            color: Theme.text.headlineMedium.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("page_not_found_message", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        ThemedButton {
            objectName: "backToLibraryButton"
            Layout.alignment: Qt.AlignHCenter
            iconName: "home"
            text: Texts.tr("back_to_library", Texts.language)
            onClicked: notFound.router.navigate("/books")
        }
    }
}
