import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Review page for the progress card until the profile hosts it: the card as a page section.
Page {
    id: screen

    property RoutePage page
    property AppRouter router

    objectName: "gamificationCardPreview"
    background: PageGradient {}

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        Item {
            width: scroll.availableWidth
            implicitHeight: card.implicitHeight + 32

            GamificationSummaryCard {
                id: card
                x: (parent.width - width) / 2
                y: 16
                width: Math.min(parent.width - 32, 900)
                controller: screen.page.controller as SummaryCardController
            }
        }
    }
}
