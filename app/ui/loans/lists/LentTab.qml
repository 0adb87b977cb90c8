import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The books lent to contacts: filters over the list, one tile per loan (the unreturned first
// under "all"); an empty library of loans points to the library instead.
Item {
    id: tab

    required property LoansController controller
    readonly property LentLoanModel loans: controller.lent
    readonly property Flickable list: list

    objectName: "lentTab"

    LoansListView {
        id: list
        objectName: "lentList"
        anchors.fill: parent
        model: tab.loans
        refreshing: tab.controller.refreshing
        onRefreshRequested: tab.controller.pullRefresh()
        header: Item {
            width: list.width
            height: tab.loans.total === 0 ? list.height - 8 : filters.implicitHeight + 24
            PremiumEmptyState {
                objectName: "lentEmpty"
                anchors.centerIn: parent
                visible: tab.loans.total === 0
                icon: "north_east"
                title: Texts.tr("empty_no_loans", Texts.language)
                message: Texts.tr("empty_no_loans_hint", Texts.language)
                actionLabel: Texts.tr("go_to_library", Texts.language)
                onAction: function() { tab.controller.goToLibrary() }
            }
            LoanFilterBar {
                id: filters
                visible: tab.loans.total > 0
                x: (parent.width - width) / 2
                y: 16
                width: list.rowWidth - 32
                model: tab.loans
                name: "lent"
                showClean: true
                cleanLabel: Texts.tr("clean_returned_loans", Texts.language)
                onClean: tab.controller.cleanReturnedLoans()
            }
        }
        footer: Item {
            width: list.width
            height: tab.loans.total > 0 && tab.loans.count === 0 ? 120 : 0
            PlainLabel {
                objectName: "lentNoResults"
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
            objectName: "lentTile_" + index
            x: (ListView.view.width - width) / 2
            width: ListView.view.rowWidth - 32
            title: model.title
            personLine: model.contactLine
            datesLead: model.datesLead
            dueDate: model.dueDate
            overdue: model.overdue
            badgeText: model.badgeText
            badgeColor: model.badge === "returned" ? "#757575"
                        : model.badge === "overdue" ? "#E53935" : "#43A047"
            coverUrl: model.coverUrl
            showReturn: !model.returned
            onClicked: tab.controller.openLoan(index)
            onReturnClicked: tab.controller.returnLoan(model.loanId)
        }
    }
}
