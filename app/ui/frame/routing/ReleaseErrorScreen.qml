import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Shown in place of a page that failed to build. Retry goes to "/", which no route serves: the
// not-found page then leads back to the library.
Page {
    id: errorScreen

    property RoutePage page
    property AppRouter router

    objectName: "releaseErrorScreen"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(errorScreen.width - 48, 480)
        spacing: 16

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 64
            color: Theme.onSurfaceVariant
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.trSystem("error_unexpected_title")
            font: Theme.text.headlineMedium.font
            color: Theme.text.headlineMedium.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.trSystem("error_unexpected_message")
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        ThemedButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            iconName: "refresh"
            text: Texts.trSystem("retry")
            onClicked: {
                if (errorScreen.router)
                    errorScreen.router.navigate("/")
            }
        }
    }
}
