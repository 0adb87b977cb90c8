import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// One summary figure on a card with a gradient strip along its left edge. The tab's card is 120
// high with the icon in the gradient's first colour; the page's (`large`) is 140 high with the
// icon white in a gradient square.
Item {
    id: card

    property string label
    property string value
    property string icon
    property color color1
    property color color2
    property bool large: false
    // The figure's colour: the accent darkened on a light card, lightened on a dark one, until it
    // reads.
    readonly property color ink: Theme.readableOn(color1, Theme.surface)

    // Taller at a large text size, so that the figure and its label keep clear of the icon.
    implicitHeight: Math.max(large ? 140 : 120,
                             28 + (large ? 36 : 22) + 4 + figure.implicitHeight + 2 + caption.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.labelled(label, value, Texts.language)

    ThemeShadow {
        anchors.fill: body
        cornerRadius: 16
    }
    Rectangle {
        id: body

        anchors.fill: parent
        radius: 16
        color: Theme.surface
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.fade(Theme.onSurface, 0.08)

        // The strip: the left part of a rounded box, so it follows the card's corners.
        Item {
            width: 4
            height: parent.height
            clip: true
            Rectangle {
                width: 32
                height: parent.height
                radius: 16
                gradient: Gradient {
                    GradientStop { position: 0; color: card.color1 }
                    GradientStop { position: 1; color: card.color2 }
                }
            }
        }

        Item {
            anchors { fill: parent; leftMargin: 18; rightMargin: 14; topMargin: 14; bottomMargin: 14 }

            MaterialIcon {
                visible: !card.large
                anchors { left: parent.left; top: parent.top }
                name: card.icon
                size: 22
                color: card.ink
            }
            DiagonalGradient {
                visible: card.large
                anchors { left: parent.left; top: parent.top }
                width: 36
                height: 36
                radius: 12
                startColor: card.color1
                endColor: card.color2
                MaterialIcon {
                    anchors.centerIn: parent
                    name: card.icon
                    size: 20
                    color: "white"
                }
            }
            Label {
                id: figure
                objectName: "statCardValue"
                anchors { left: parent.left; right: parent.right; bottom: caption.top; bottomMargin: 2 }
                text: card.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // A long figure (an amount in a narrow card) gets smaller rather than cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 14 * Theme.textScale
                font.family: Theme.fontFamily
                font.pixelSize: (card.large ? 28 : 26) * Theme.textScale
                font.bold: true
                font.letterSpacing: -0.5
                lineHeight: 1.0
                color: card.ink
            }
            Label {
                id: caption
                objectName: "statCardLabel"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                // Room for two lines in every card, the text at its top: the figures of a row
                // stand level whether their labels take one line or two.
                height: Math.ceil(2 * Math.max(captionLines.lineSpacing, captionLines.height)) + 2
                verticalAlignment: Text.AlignTop
                text: card.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // A long label in a narrow card takes a second line; it gets smaller only where
                // two lines would not hold it, or one word is wider than the card.
                wrapMode: Text.WordWrap
                fontSizeMode: Text.Fit
                // Down to 9 px whatever the text size: one long word must fit the card whole.
                minimumPixelSize: 9
                font.family: Theme.fontFamily
                font.pixelSize: (card.large ? 13 : 12) * Theme.textScale
                font.weight: card.large ? Font.Medium : Font.DemiBold
                color: Theme.readableOn(Theme.fade(Theme.onSurface, 0.6), Theme.surface)
            }
            FontMetrics {
                id: captionLines
                font: caption.font
            }
        }
    }
}
