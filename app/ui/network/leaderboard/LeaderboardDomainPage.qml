import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One domain of the network leaderboard: its title and description, then the ranked rows (names
// come from peers: plain text), or a centred line when nothing is left to show.
Item {
    id: page

    property var domain: ({})
    property var rows: []
    property string emptyText

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 4
        visible: page.emptyText.length === 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: 8
            MaterialIcon { name: page.domain.icon ?? ""; size: 20; color: Theme.primary }
            Text {
                text: page.domain.title ?? ""
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Text {
                Layout.fillWidth: true
                text: page.domain.description ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 12 * Theme.textScale
                color: Theme.onSurfaceVariant
            }
        }

        Repeater {
            model: page.rows
            delegate: Rectangle {
                id: row
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                radius: 10
                color: modelData.self ? Theme.fade(Theme.primary, 0.10) : "transparent"

                RowLayout {
                    anchors { fill: parent; leftMargin: 8; rightMargin: 10 }
                    spacing: 10
                    Item {
                        implicitWidth: 30
                        implicitHeight: 30
                        MaterialIcon {
                            anchors.centerIn: parent
                            visible: row.modelData.trophy.length > 0
                            name: "emoji_events"
                            size: 24
                            color: visible ? row.modelData.trophy : "transparent"
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: row.modelData.trophy.length === 0
                            text: row.modelData.rankText
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14 * Theme.textScale
                            font.weight: Font.Bold
                            color: Theme.onSurfaceVariant
                        }
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: 14 * Theme.textScale
                        font.weight: row.modelData.self ? Font.Bold : Font.Normal
                        color: Theme.onSurface
                    }
                    Rectangle {
                        implicitWidth: levelText.implicitWidth + 16
                        implicitHeight: 22
                        radius: 11
                        color: Theme.fade(row.modelData.levelColor, 0.15)
                        Text {
                            id: levelText
                            anchors.centerIn: parent
                            text: row.modelData.levelName
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            // Gold, silver and platinum are too pale to read on a light card:
                            // their text takes a deeper shade of the same colour there.
                            readonly property color level: Qt.color(row.modelData.levelColor)
                            color: !Theme.dark && 0.299 * level.r + 0.587 * level.g + 0.114 * level.b > 0.7
                                   ? Qt.darker(level, 1.9) : level
                        }
                    }
                    Text {
                        text: row.modelData.score
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12 * Theme.textScale
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 32
        visible: page.emptyText.length > 0
        text: page.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        color: Theme.onSurfaceVariant
    }
}
