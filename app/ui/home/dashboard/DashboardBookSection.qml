import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A titled strip of the dashboard: {id, title, icon, seeAll, route, books}; `badgeOf` gives a
// reading status's badge.
ColumnLayout {
    id: root

    required property var section
    property var badgeOf: null
    signal openBook(var id)
    signal seeAll()

    objectName: "dashboardSection_" + section.id
    spacing: 16

    RowLayout {
        spacing: 10
        Accessible.role: Accessible.Heading
        Accessible.name: root.section.title
        Rectangle { width: 4; height: 24; radius: 2; color: Theme.primary }
        Rectangle {
            width: 32; height: 32; radius: 8
            color: Theme.fade(Theme.primary, 0.12)
            MaterialIcon { anchors.centerIn: parent; name: root.section.icon; size: 18; color: Theme.primary }
        }
        Label {
            text: root.section.title
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.ExtraBold
            color: Theme.onSurface
        }
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: 3 + 16 + 240 + 12 + 36 + 16
        ThemeShadow { anchors.fill: card; cornerRadius: 24 }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 24
            color: Theme.surface
            clip: true
            Rectangle {
                width: parent.width; height: 3
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.primary }
                    GradientStop { position: 1; color: Theme.secondary }
                }
            }
            ListView {
                objectName: "dashboardStrip_" + root.section.id
                anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 19 }
                leftMargin: 16
                rightMargin: 16
                // The cards, then their bar in the gap above the button.
                height: 240 + 10
                orientation: ListView.Horizontal
                spacing: 16
                clip: true
                ScrollBar.horizontal: RowScrollBar {}
                model: root.section.books
                delegate: PremiumBookCard {
                    required property var modelData
                    width: 160
                    height: 240
                    cardWidth: 160
                    isHero: false
                    title: modelData.title
                    author: modelData.author
                    coverUrl: modelData.coverUrl
                    readingStatus: modelData.readingStatus
                    badgeInfo: modelData.readingStatus.length > 0 && root.badgeOf
                               ? root.badgeOf(modelData.readingStatus) : ({})
                    bookId: modelData.id
                    onTapped: root.openBook(modelData.id)
                }
            }
            ScaleOnTap {
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 16 }
                width: seeAllRow.implicitWidth + 32
                height: 36
                onTapped: root.seeAll()
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: Theme.fade(Theme.primary, 0.10)
                    RowLayout {
                        id: seeAllRow
                        anchors.centerIn: parent
                        spacing: 6
                        Label {
                            text: root.section.seeAll
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.bold: true
                            color: Theme.primaryInk
                        }
                        MaterialIcon { name: "arrow_forward"; size: 14; color: Theme.primary }
                    }
                }
            }
        }
    }
}
