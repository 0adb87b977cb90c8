import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Libraries in the user's own city, with the button that filters the directory to them.
Rectangle {
    id: banner

    property string message
    signal viewRequested()

    objectName: "sameCityBanner"
    Accessible.role: Accessible.Grouping
    Accessible.name: message
    implicitHeight: Math.max(56, row.implicitHeight + 20)
    radius: 16
    color: Theme.tertiaryContainer

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 14; rightMargin: 6 }
        spacing: 12
        MaterialIcon { name: "location_city"; size: 22; color: Theme.onTertiaryContainer }
        PlainLabel {
            objectName: "sameCityText"
            Layout.fillWidth: true
            text: banner.message
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.onTertiaryContainer
        }
        ThemedButton {
            objectName: "sameCityView"
            kind: "text"
            ink: Theme.onTertiaryContainer
            text: Texts.tr("directory_same_city_view_action", Texts.language)
            PlainToolTip {
                text: Texts.tr("directory_same_city_view_tooltip", Texts.language)
                delay: 400
            }
            onClicked: banner.viewRequested()
        }
    }
}
