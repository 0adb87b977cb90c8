import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What the directory is, shown until the user puts it away.
Rectangle {
    id: banner

    signal dismissed()

    objectName: "directoryOnboardingBanner"
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("discover_onboard_title", Texts.language)
    implicitHeight: row.implicitHeight + 28
    radius: 16
    color: Theme.secondaryContainer

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "info"; size: 22; color: Theme.onSecondaryContainer
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("discover_onboard_title", Texts.language)
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.onSecondaryContainer
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("discover_onboard_desc", Texts.language)
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 13 * Theme.textScale
                color: Theme.onSecondaryContainer
            }
            ThemedButton {
                objectName: "discoverOnboardDismiss"
                Layout.alignment: Qt.AlignRight
                kind: "text"
                ink: Theme.onSecondaryContainer
                text: Texts.tr("discover_onboard_dismiss", Texts.language)
                onClicked: banner.dismissed()
            }
        }
    }
}
