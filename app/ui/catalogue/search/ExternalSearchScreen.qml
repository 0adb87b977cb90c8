pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The online search of the outside catalogues: the title with the filters (author, subject,
// language) and source chips, then the works with their editions or the flat list of records.
// Back (button or key) closes with whether a book was added.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ExternalSearchController controller:
        page ? page.controller as ExternalSearchController : null
    readonly property bool ownTopBar: true
    // Content at most 860 wide, centred, with at least 16 on each side.
    readonly property real sideMargin: Math.max(16, (width - 860) / 2)

    objectName: "externalSearchScreen"
    focus: true
    background: PageGradient {}

    Keys.onBackPressed: (event) => { event.accepted = true; screen.controller.back() }
    Keys.onEscapePressed: (event) => { event.accepted = true; screen.controller.back() }

    header: Item {
        implicitHeight: 56
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 12 }
            spacing: 4
            ToolButton {
                objectName: "externalSearchBack"
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.controller.back()
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("external_search_title", Texts.language)
                elide: Text.ElideRight
                color: "white"
                font: Theme.text.titleLarge.font
            }
        }
    }

    ColumnLayout {
        anchors { fill: parent; topMargin: 16; leftMargin: screen.sideMargin
                  rightMargin: screen.sideMargin }
        visible: screen.controller !== null
        spacing: 12

        ExternalSearchFilters {
            Layout.fillWidth: true
            controller: screen.controller
        }

        PlainLabel {
            objectName: "externalSearchError"
            Layout.fillWidth: true
            visible: screen.controller.errorText.length > 0
            text: screen.controller.errorText
            color: Theme.error
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.fillWidth: true
            visible: screen.controller.hasResults && !screen.controller.searching
            PlainLabel {
                objectName: "externalSearchCount"
                Layout.fillWidth: true
                text: screen.controller.worksHeader
                font: Theme.text.titleSmall.font
                color: Theme.onSurfaceVariant
            }
            ViewToggleButton {
                objectName: "externalSearchGridToggle"
                iconName: "view_carousel"
                tip: Texts.tr("view_carousel", Texts.language)
                active: screen.controller.groupedView
                onClicked: screen.controller.groupedView = true
            }
            ViewToggleButton {
                objectName: "externalSearchListToggle"
                iconName: "view_list"
                tip: Texts.tr("view_list", Texts.language)
                active: !screen.controller.groupedView
                onClicked: screen.controller.groupedView = false
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            SearchLoadingSkeleton {
                objectName: "externalSearchLoading"
                visible: screen.controller.searching
                anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
                width: parent.width
            }
            PremiumEmptyState {
                objectName: "externalSearchEmpty"
                anchors.centerIn: parent
                visible: !screen.controller.searching && !screen.controller.hasResults
                icon: screen.controller.emptyIcon
                title: Texts.tr(screen.controller.emptyTitleKey, Texts.language)
                message: Texts.tr(screen.controller.emptyMessageKey, Texts.language)
                actionLabel: screen.controller.addByHandOffered
                             ? Texts.tr("quick_add_manual", Texts.language) : ""
                actionIcon: "edit"
                onAction: function() { screen.controller.addByHand() }
            }
            ListView {
                id: works
                objectName: "externalSearchWorks"
                anchors.fill: parent
                visible: !screen.controller.searching && screen.controller.hasResults
                         && screen.controller.groupedView
                model: screen.controller.workCards
                spacing: 16
                clip: true
                bottomMargin: 24
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: workRow
                    required property var modelData
                    required property int index
                    width: works.width
                    implicitHeight: workCard.implicitHeight
                    WorkEditionCard {
                        id: workCard
                        width: parent.width
                        work: workRow.modelData
                        onAddRequested: edition => screen.controller.addEdition(workRow.index, edition)
                    }
                }
            }
            ListView {
                id: flat
                objectName: "externalSearchResults"
                anchors.fill: parent
                visible: !screen.controller.searching && screen.controller.hasResults
                         && !screen.controller.groupedView
                model: screen.controller.resultCards
                spacing: 12
                clip: true
                bottomMargin: 24
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: resultRow
                    required property var modelData
                    required property int index
                    width: flat.width
                    implicitHeight: 160
                    SearchResultCard {
                        width: parent.width
                        result: resultRow.modelData
                        onClicked: screen.controller.openResult(resultRow.index)
                        onAddRequested: screen.controller.addResult(resultRow.index)
                    }
                }
            }
        }
    }

    DuplicateBookDialog {
        id: duplicate
        objectName: "duplicateBookDialog"
        property int serial: 0
        onFinished: (value) => {
            if (value === undefined)
                screen.controller.prompts.dismiss(serial)
            else
                screen.controller.prompts.answer(serial, value)
        }
    }
    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind, args) {
            if (kind !== "duplicate") {
                screen.controller.prompts.dismiss(serial)
                return
            }
            duplicate.serial = serial
            duplicate.bookTitle = args.title
            duplicate.bookAuthor = args.author
            duplicate.open()
        }
    }
}
