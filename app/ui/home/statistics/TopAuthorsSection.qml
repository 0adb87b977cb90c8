pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The ten authors with the most books: the rank (trophies for the first three), the name as it
// was typed, a bar against the leader's count and the count itself.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property var board: controller.topAuthors

    objectName: "topAuthorsSection"
    Accessible.role: Accessible.Chart
    Accessible.name: board.a11y

    ColumnLayout {
        width: parent.width
        spacing: 6

        Label {
            objectName: "noAuthorData"
            visible: section.board.rows.length === 0
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            text: section.board.empty
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
        Repeater {
            model: section.board.rows.length
            // By place: new figures update the rows in place.
            delegate: RowLayout {
                id: row

                required property int index
                readonly property var modelData: section.board.rows[index]
                readonly property bool medalled: modelData.medal.length > 0
                readonly property color rankColor: medalled ? modelData.medal : Theme.primary

                objectName: "authorRow"
                Layout.fillWidth: true
                spacing: 8
                Accessible.ignored: true

                Item {
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 24
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: row.medalled
                        name: "emoji_events"
                        size: 20
                        color: row.modelData.medal
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: !row.medalled
                        text: row.modelData.rank
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13 * Theme.textScale
                        font.weight: Font.DemiBold
                        color: Theme.onSurfaceVariant
                    }
                }
                PlainLabel {
                    objectName: "authorName"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    text: row.modelData.name
                    // An author's name is cut on its one line, with an ellipsis.
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    property bool elidesByDesign: true
                    font.family: Theme.fontFamily
                    font.pixelSize: 13 * Theme.textScale
                    font.weight: row.medalled ? Font.DemiBold : Font.Normal
                    color: Theme.onSurface
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    Layout.preferredHeight: 14
                    radius: 4
                    color: Theme.fade(Theme.onSurface, 0.06)
                    Rectangle {
                        width: parent.width * row.modelData.fraction
                        height: parent.height
                        radius: 4
                        color: Theme.fade(row.rankColor, 0.7)
                    }
                }
                Label {
                    Layout.preferredWidth: 32
                    text: Texts.count(row.modelData.count, Texts.language)
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 13 * Theme.textScale
                    font.weight: Font.DemiBold
                    // The medals' own colours; after them the primary, deepened until it reads.
                    color: row.medalled ? row.rankColor : Theme.primaryInk
                    property bool colorsByDesign: row.medalled
                }
            }
        }
    }
}
