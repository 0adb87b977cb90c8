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

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "error_outline"
            font.family: "Material Icons"
            font.pixelSize: 64
        }
        Label {
            Layout.fillWidth: true
            text: Texts.trSystem("error_unexpected_title")
            font.pointSize: 20
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: Texts.trSystem("error_unexpected_message")
            font.pointSize: 14
            opacity: 0.7
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            highlighted: true
            icon.name: "view-refresh"
            text: Texts.trSystem("retry")
            onClicked: {
                if (errorScreen.router)
                    errorScreen.router.navigate("/")
            }
        }
    }
}
