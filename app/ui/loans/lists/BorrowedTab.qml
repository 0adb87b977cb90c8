import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The copies borrowed from others, in the order the server gives them, under their filters;
// each can be handed back to its lender.
Item {
    id: tab

    required property LoansController controller
    readonly property BorrowedCopyModel copies: controller.borrowed
    readonly property Flickable list: list

    objectName: "borrowedTab"

    LoansListView {
        id: list
        objectName: "borrowedList"
        anchors.fill: parent
        model: tab.copies
        refreshing: tab.controller.refreshing
        onRefreshRequested: tab.controller.pullRefresh()
        header: Item {
            width: list.width
            height: tab.copies.total === 0 ? list.height - 8 : filters.implicitHeight + 24
            PremiumEmptyState {
                objectName: "borrowedEmpty"
                anchors.centerIn: parent
                visible: tab.copies.total === 0
                icon: "south_west"
                accentColor: "#1E88E5"
                title: Texts.tr("empty_no_borrowed", Texts.language)
                message: Texts.tr("empty_no_borrowed_hint", Texts.language)
            }
            LoanFilterBar {
                id: filters
                visible: tab.copies.total > 0
                x: (parent.width - width) / 2
                y: 16
                width: list.rowWidth - 32
                model: tab.copies
                name: "borrowed"
            }
        }
        footer: Item {
            width: list.width
            height: tab.copies.total > 0 && tab.copies.count === 0 ? 120 : 0
            PlainLabel {
                objectName: "borrowedNoResults"
                anchors.centerIn: parent
                visible: parent.height > 0
                text: Texts.tr("no_results", Texts.language)
                font: Theme.text.bodyLarge.font
                color: Theme.fade(Theme.onSurface, 0.5)
            }
        }
        delegate: LoanTile {
            required property int index
            required property var model
            objectName: "borrowedTile_" + index
            x: (ListView.view.width - width) / 2
            width: ListView.view.rowWidth - 32
            title: model.title
            personLine: model.lenderLine
            datesLead: model.datesLead
            dueDate: model.dueDate
            overdue: model.overdue
            badgeText: model.badgeText
            badgeColor: model.overdue ? "#E53935" : "#1E88E5"
            coverUrl: model.coverUrl
            onClicked: tab.controller.openBorrowed(index)
            onReturnClicked: tab.controller.returnBorrowed(index)
        }
    }
}
