
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// One record of the online search in the flat list: the cover, title, author, year and publisher,
// the catalogue's badge and language, and the add button. A tap elsewhere opens the record page.
ItemDelegate {
    id: card

    // The record as the controller draws it (see external_search_cards.h).
    required property var result

    signal addRequested()

    objectName: "searchResultCard"
    implicitHeight: 160
    padding: 0
    hoverEnabled: true

    background: Item {
        ThemeShadow { anchors.fill: parent; cornerRadius: 16 }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: card.hovered ? Qt.tint(Theme.surface, Theme.fade(Theme.primary, 0.04))
                                : Theme.surface
        }
    }

    contentItem: RowLayout {
        spacing: 0

        Rectangle {
            Layout.preferredWidth: 100
            Layout.fillHeight: true
            radius: 16
            clip: true
            color: Theme.fade(Theme.primaryContainer, 0.3)
            // Only the left corners are rounded.
            Rectangle {
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                width: 16
                color: Theme.surface
                z: -1
            }
            CachedBookCover {
                anchors.fill: parent
                coverUrl: card.result.coverUrl
                title: card.result.coverLabel
                borderRadius: 16
                placeholder: Rectangle {
                    color: Theme.fade(Theme.primaryContainer, 0.3)
                    PlainLabel {
                        anchors.centerIn: parent
                        text: card.result.letter
                        font.pixelSize: 32
                        font.bold: true
                        color: Theme.fade(Theme.onSurfaceVariant, 0.3)
                    }
                }
                errorView: Rectangle {
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0; color: Theme.fade(card.result.errorColor, 0.8) }
                        GradientStop { position: 1; color: Theme.fade(card.result.errorColor, 0.4) }
                    }
                    PlainLabel {
                        anchors { fill: parent; margins: 8 }
                        text: card.result.title
                        color: "white"
                        font.pixelSize: 12
                        font.bold: true
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 14
            spacing: 4

            PlainLabel {
                objectName: "resultTitle"
                Layout.fillWidth: true
                text: card.result.title
                font.family: "Serif"
                font.pixelSize: 16
                font.bold: true
                lineHeight: 1.2
                color: Theme.onSurface
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainLabel {
                objectName: "resultAuthor"
                Layout.fillWidth: true
                text: card.result.author
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                color: Theme.primary
                elide: Text.ElideRight
            }
            Item { Layout.fillHeight: true }
            PlainLabel {
                objectName: "resultMeta"
                Layout.fillWidth: true
                visible: card.result.meta.length > 0
                text: card.result.meta
                font.pixelSize: 11
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                SourceBadge {
                    label: card.result.badge
                    badgeColor: card.result.badgeColor
                }
                Rectangle {
                    objectName: "languageBadge"
                    visible: card.result.language.length > 0
                    implicitWidth: children[0].implicitWidth + 10
                    implicitHeight: 18
                    radius: 4
                    color: Theme.surfaceVariant
                    PlainLabel {
                        anchors.centerIn: parent
                        text: card.result.language
                        font.pixelSize: 10
                        font.bold: true
                        color: Theme.onSurfaceVariant
                    }
                }
                Item { Layout.fillWidth: true }
                RoundButton {
                    objectName: "resultAddButton"
                    implicitWidth: 40
                    implicitHeight: 40
                    flat: false
                    Material.elevation: 0
                    Material.background: Theme.primaryContainer
                    Accessible.name: Texts.tr("add_to_library", Texts.language)
                    contentItem: MaterialIcon {
                        name: "add"
                        size: 22
                        color: Theme.onPrimaryContainer
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: card.addRequested()
                }
            }
        }
    }
}
