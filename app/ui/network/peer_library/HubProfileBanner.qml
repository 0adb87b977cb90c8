import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The library's card from the hub directory: its initial, name and place, how many books it
// lists, and its website and contact when it gives them.
Rectangle {
    id: banner

    // {shown, initial, name, bookCount, website, contact}
    required property var info
    required property LocationLabelController location
    signal websiteOpened()

    objectName: "hubProfileBanner"
    radius: 16
    color: Theme.primaryContainer
    implicitHeight: content.implicitHeight + 28

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: Theme.primary
                PlainLabel {
                    anchors.centerIn: parent
                    text: banner.info.initial || "?"
                    color: Theme.onPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    objectName: "hubProfileName"
                    Layout.fillWidth: true
                    text: banner.info.name || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.text.titleMedium.font
                    color: Theme.onPrimaryContainer
                }
                LocationLabel {
                    Layout.fillWidth: true
                    controller: banner.location
                    color: Theme.fade(Theme.onPrimaryContainer, 0.75)
                    font: Theme.text.bodySmall.font
                }
            }
            Rectangle {
                implicitWidth: Math.max(64, counts.implicitWidth + 20)
                implicitHeight: counts.implicitHeight + 12
                radius: 12
                color: Theme.fade(Theme.onPrimaryContainer, 0.08)
                ColumnLayout {
                    id: counts
                    anchors.centerIn: parent
                    spacing: 0
                    PlainLabel {
                        objectName: "hubProfileBookCount"
                        Layout.alignment: Qt.AlignHCenter
                        text: Texts.count(banner.info.bookCount || 0, Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: Theme.onPrimaryContainer
                    }
                    PlainLabel {
                        Layout.alignment: Qt.AlignHCenter
                        text: Texts.tr("directory_books", Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        color: Theme.fade(Theme.onPrimaryContainer, 0.75)
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            visible: website.visible || contact.visible
            color: Theme.fade(Theme.onPrimaryContainer, 0.15)
        }
        RowLayout {
            id: website
            Layout.fillWidth: true
            visible: (banner.info.website || "").length > 0
            spacing: 8
            MaterialIcon { name: "language"; size: 18; color: Theme.onPrimaryContainer }
            PlainLabel {
                objectName: "hubProfileWebsite"
                Layout.fillWidth: true
                text: banner.info.website || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                font.underline: true
                color: Theme.onPrimaryContainer
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: banner.websiteOpened()
                }
            }
        }
        RowLayout {
            id: contact
            Layout.fillWidth: true
            visible: (banner.info.contact || "").length > 0
            spacing: 8
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "lock"
                size: 18
                color: Theme.onPrimaryContainer
            }
            PlainLabel {
                objectName: "hubProfileContact"
                Layout.fillWidth: true
                text: banner.info.contact || ""
                wrapMode: Text.WordWrap
                font: Theme.text.bodyMedium.font
                color: Theme.onPrimaryContainer
            }
        }
    }
}
