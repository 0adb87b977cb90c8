import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One reading figure: its icon, the value with its unit (or a note that there is nothing to show
// yet), the label and a line on what it counts; a border in its accent colour on the left.
Item {
    id: card

    // {icon, value, label, suffix, accent, description, noData}
    property var figure: ({})
    readonly property bool hasValue: figure.value !== undefined && figure.value.length > 0
    readonly property color accent: figure.accent || "#9E9E9E"
    readonly property color ink: Theme.ink(accent)
    readonly property color greyText: Theme.dark ? "#BDBDBD" : "#616161"
    readonly property color faintText: Theme.dark ? "#8A8A8A" : "#9E9E9E"

    objectName: "insightCard_" + (figure.id || "")
    implicitHeight: column.implicitHeight + 28
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.labelled(figure.label || "",
                                    hasValue ? figure.value + " " + figure.suffix : (figure.noData || ""),
                                    Texts.language)

    ThemeShadow {
        anchors.fill: parent
        kind: "subtleShadow"
        cornerRadius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.fade(Theme.onSurface, 0.08)
        clip: true

        // The left border: the left part of a rounded box, so it follows the card's corners.
        Item {
            width: 3
            height: parent.height
            clip: true
            Rectangle {
                width: 32
                height: parent.height
                radius: 16
                color: Theme.fade(card.accent, card.hasValue ? 0.6 : 0.2)
            }
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14; leftMargin: 17 }
        spacing: 0

        MaterialIcon {
            Layout.alignment: Qt.AlignLeft
            name: card.figure.icon || ""
            size: 22
            color: card.hasValue ? card.ink : "#BDBDBD"
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: card.hasValue
            spacing: 4
            Label {
                objectName: "insightValue"
                Layout.alignment: Qt.AlignBaseline
                text: card.figure.value || ""
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 26 * Theme.textScale
                font.bold: true
                color: card.ink
            }
            Label {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBaseline
                text: card.figure.suffix || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 13 * Theme.textScale
                color: Theme.fade(card.ink, 0.7)
            }
        }
        Label {
            objectName: "insightNoData"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: !card.hasValue
            text: card.figure.noData || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
            font.italic: true
            color: card.faintText
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: card.figure.label || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            font.weight: Font.DemiBold
            color: card.greyText
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 2
            visible: (card.figure.description || "").length > 0
            text: card.figure.description || ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 10 * Theme.textScale
            color: card.faintText
        }
    }
}
