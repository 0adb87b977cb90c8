
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One edition on a work card: the cover over a letter tile with the catalogue's badge, then the
// publisher, the year, language and ISBN chips and the start of the summary.
Item {
    id: slide

    required property var modelData
    property string workTitle
    property color tileColor
    property string letter

    // The shadow of the next page's cover must not reach into this one.
    clip: true

    RowLayout {
        anchors { fill: parent; topMargin: 8; leftMargin: 6; rightMargin: 6 }
        spacing: 16

        Item {
            Layout.preferredWidth: 100
            Layout.preferredHeight: 150
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4

            ThemeShadow { anchors.fill: tile; cornerRadius: 8; kind: "subtleShadow" }
            Rectangle {
                id: tile
                anchors.fill: parent
                radius: 8
                clip: true
                gradient: Gradient {
                    orientation: Gradient.Vertical
                    GradientStop { position: 0; color: slide.tileColor }
                    GradientStop { position: 1; color: Theme.fade(slide.tileColor, 0.7) }
                }
                PlainLabel {
                    anchors.centerIn: parent
                    visible: !cover.loaded
                    text: slide.letter
                    color: "white"
                    font.pixelSize: 40
                    font.bold: true
                }
                CachedBookCover {
                    id: cover
                    anchors.fill: parent
                    visible: slide.modelData.coverUrl.length > 0
                    coverUrl: slide.modelData.coverUrl
                    title: slide.workTitle
                    borderRadius: 8
                    // A cover that loads late or fails leaves the letter tile showing.
                    placeholder: Item {}
                    errorView: Item {}
                }
            }
            SourceBadge {
                anchors { right: parent.right; bottom: parent.bottom; margins: 4 }
                visible: slide.modelData.badge.length > 0
                label: slide.modelData.badge
                badgeColor: slide.modelData.badgeColor ?? "transparent"
                solid: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                visible: slide.modelData.publisher.length > 0
                spacing: 6
                MaterialIcon { name: "business"; size: 18; color: Theme.primary }
                PlainLabel {
                    objectName: "editionPublisher"
                    Layout.fillWidth: true
                    text: Texts.trWith("edition_publisher", { "publisher": slide.modelData.publisher }, Texts.language)
                    font.weight: Font.Medium
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                EditionChip {
                    visible: slide.modelData.year.length > 0
                    iconName: "calendar_today"
                    text: slide.modelData.year
                }
                EditionChip {
                    visible: slide.modelData.language.length > 0
                    iconName: "language"
                    text: slide.modelData.language
                }
                EditionChip {
                    visible: slide.modelData.hasIsbn
                    iconName: "qr_code"
                    text: "ISBN"
                }
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: slide.modelData.summary.length > 0
                text: slide.modelData.summary
                font.pixelSize: 12
                font.italic: true
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
                maximumLineCount: 4
                elide: Text.ElideRight
                verticalAlignment: Text.AlignTop
            }
        }
    }
}
