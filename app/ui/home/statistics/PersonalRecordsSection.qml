import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The fastest read and the reading streak, then the fastest book, which opens its page.
ColumnLayout {
    id: section

    required property StatisticsController controller
    readonly property var records: controller.records

    objectName: "personalRecordsSection"
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: section.records.cards ? section.records.cards.length : 0
            // By place: new figures update the cards in place.
            delegate: InsightCard {
                required property int index
                readonly property var modelData: section.records.cards[index]
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                figure: modelData
            }
        }
    }
    BookMention {
        visible: section.records.mention !== undefined && section.records.mention.title !== undefined
        Layout.fillWidth: true
        book: section.records.mention || ({})
        onOpenRequested: id => section.controller.openBook(id)
    }
}
