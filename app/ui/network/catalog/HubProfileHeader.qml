import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The library's card above its books: initial, name, place and number of books, then its
// website and the contact it shared with us, when there are any.
Rectangle {
    id: header

    required property LibraryCatalogController controller

    objectName: "hubProfileHeader"
    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: Theme.primaryContainer

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: Theme.primary
                // Stands out where the panel itself is in the primary colour.
                border.width: 2
                border.color: Theme.fade(Theme.onPrimaryContainer, 0.35)
                PlainLabel {
                    anchors.centerIn: parent
                    text: header.controller.profileInitial
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.onPrimary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    objectName: "hubProfileName"
                    Layout.fillWidth: true
                    text: header.controller.profileName
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.WordWrap
                    font: Theme.text.titleMedium.font
                    color: Theme.onPrimaryContainer
                }
                LocationLabel {
                    Layout.fillWidth: true
                    controller: header.controller.location
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.fade(Theme.onPrimaryContainer, 0.7)
                }
            }
            ColumnLayout {
                spacing: 0
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.count(header.controller.bookCount, Texts.language)
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: Theme.onPrimaryContainer
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.tr("directory_books", Texts.language)
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.fade(Theme.onPrimaryContainer, 0.7)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            visible: header.controller.hasContactSection
            implicitHeight: 1
            color: Theme.fade(Theme.onPrimaryContainer, 0.15)
        }
        AbstractButton {
            id: site
            objectName: "hubProfileWebsite"
            Layout.fillWidth: true
            visible: header.controller.website.length > 0
            hoverEnabled: true
            padding: 0
            implicitHeight: siteRow.implicitHeight
            Accessible.role: Accessible.Link
            Accessible.name: header.controller.website
            onClicked: header.controller.openWebsite()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            contentItem: Item {
                RowLayout {
                    id: siteRow
                    width: parent.width
                    spacing: 6
                    MaterialIcon { name: "language"; size: 14; color: Theme.onPrimaryContainer }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: header.controller.website
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.underline: site.hovered
                        color: Theme.onPrimaryContainer
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: header.controller.contactText.length > 0
            spacing: 6
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "lock"; size: 14; color: Theme.fade(Theme.onPrimaryContainer, 0.7)
            }
            PlainLabel {
                objectName: "hubProfileContact"
                Layout.fillWidth: true
                text: header.controller.contactText
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.onPrimaryContainer
            }
        }
    }
}
