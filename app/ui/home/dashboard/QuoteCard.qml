import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The quote of the day. A long quote shows three lines until it is tapped; the attribution opens
// the book it names or a search for it. Quote texts come from outside: plain text only.
Item {
    id: card

    required property DashboardController controller
    readonly property var quote: controller.quote
    readonly property bool hasQuote: quote.text !== undefined
    readonly property bool isLong: hasQuote && quote.long
    readonly property color ink: Theme.dark ? Theme.onSurface : Qt.darker(Theme.primary, 1.6)

    objectName: "quoteCard"
    implicitHeight: hasQuote ? body.implicitHeight : 0
    visible: hasQuote

    ThemeShadow { anchors.fill: frame; cornerRadius: 16 }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        border.width: 1
        border.color: Theme.fade(Theme.primary, 0.2)
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.dark ? Qt.rgba(0.20, 0.18, 0.24, 1) : "#FFF8EC" }
            GradientStop { position: 1; color: Theme.dark ? Qt.rgba(0.14, 0.13, 0.18, 1) : "#F6E7D3" }
        }
        MaterialIcon {
            x: parent.width - 84; y: -18
            name: "format_quote"
            size: 110
            color: Theme.fade(card.ink, 0.08)
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: card.isLong
        cursorShape: card.isLong ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.controller.toggleQuote()
    }
    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.margins: 20
        spacing: 12
        Label {
            objectName: "quoteText"
            Layout.fillWidth: true
            Layout.topMargin: 20
            text: card.hasQuote ? card.quote.text : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: card.isLong && !card.controller.quoteExpanded ? 3 : 10000
            // A long quotation shows three lines until the card is tapped open.
            property bool elidesByDesign: true
            elide: Text.ElideRight
            font.italic: true
            font.pixelSize: 16
            font.weight: Font.Medium
            lineHeight: 1.4
            color: card.ink
            Behavior on maximumLineCount { enabled: false }
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 20
            spacing: 8
            MaterialIcon {
                objectName: "quoteChevron"
                visible: card.isLong
                name: "expand_more"
                color: card.ink
                rotation: card.controller.quoteExpanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 200 } }
            }
            Item { Layout.fillWidth: true }
            Rectangle { visible: attribution.visible; width: 18; height: 1; color: card.ink }
            PlainLabel {
                id: attribution
                objectName: "quoteAttribution"
                Layout.maximumWidth: card.width - 120
                visible: card.hasQuote && card.quote.attribution
                text: card.hasQuote ? card.quote.author : ""
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.underline: true
                color: card.ink
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.controller.openAttribution()
                }
            }
            MaterialIcon {
                visible: attribution.visible
                name: card.hasQuote && card.quote.linked ? "arrow_forward" : "search"
                size: 16
                color: card.ink
            }
        }
    }
}
