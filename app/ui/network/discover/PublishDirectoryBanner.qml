import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The invitation to list this library in the public directory, done in one press.
Rectangle {
    id: banner

    property bool publishing: false
    signal publishRequested()

    objectName: "publishDirectoryBanner"
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("directory_publish_banner_title", Texts.language)
    implicitHeight: column.implicitHeight + 32
    radius: 16
    border.width: 1
    border.color: Theme.fade(Theme.primary, 0.45)
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.fade(Theme.primary, Theme.dark ? 0.20 : 0.08) }
        GradientStop { position: 1; color: Theme.fade(Theme.tertiary, Theme.dark ? 0.14 : 0.06) }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8

        RowLayout {
            spacing: 10
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: 16
                color: Theme.fade(Theme.primary, 0.16)
                MaterialIcon { anchors.centerIn: parent; name: "public"; size: 18; color: Theme.primary }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("directory_publish_banner_title", Texts.language)
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.onSurface
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("directory_publish_banner_desc", Texts.language)
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
        ThemedButton {
            objectName: "directoryPublishCta"
            Layout.alignment: Qt.AlignRight
            // Its words wrap inside the banner where the window is too narrow for one line.
            Layout.maximumWidth: column.width
            text: Texts.tr("directory_publish_banner_cta", Texts.language)
            iconName: banner.publishing ? "" : "public"
            enabled: !banner.publishing
            onClicked: banner.publishRequested()
            BusyIndicator {
                anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                width: 22
                height: 22
                visible: banner.publishing
                running: visible
            }
        }
    }
}
