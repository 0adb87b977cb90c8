pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The curated reading lists: a chip per category, the chosen category's lists as cards (those in
// the reader's languages first, the others folded away), and the import of one as a collection.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ImportCuratedListController controller:
        page ? page.controller as ImportCuratedListController : null
    readonly property bool importing: controller !== null && controller.importing
    readonly property var yourLists: controller ? controller.yourLists : []
    readonly property var otherLists: controller ? controller.otherLists : []
    readonly property int columns: body.width >= 600 ? 2 : 1

    objectName: "importCuratedListScreen"
    background: PageGradient {}

    header: Item {
        implicitHeight: 56
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 8 }
            spacing: 4
            ToolButton {
                objectName: "importCuratedListBack"
                visible: screen.router !== null && screen.router.canPop
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.router.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: Texts.tr("discover_collections", Texts.language)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font: Theme.text.titleLarge.font
            }
        }
    }

    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind, args) {
            if (kind === "importStatus") {
                statusDialog.serial = serial
                statusDialog.title = args.title
                statusDialog.message = args.description
                statusDialog.status = args.status
                statusDialog.open()
            } else {
                screen.controller.prompts.dismiss(serial)
            }
        }
    }

    CuratedStatusDialog {
        id: statusDialog
        property int serial: 0
        onFinished: value => {
            if (value === undefined)
                screen.controller.prompts.dismiss(serial)
            else
                screen.controller.prompts.answer(serial, value)
        }
    }

    ColumnLayout {
        objectName: "importingCuratedList"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: screen.importing
        spacing: 16
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Label {
            Layout.fillWidth: true
            text: Texts.tr("importing_collection", Texts.language)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.text.bodyLarge.font
            color: Theme.onSurfaceVariant
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !screen.importing
        spacing: 0

        ListView {
            id: chips
            objectName: "curatedCategories"
            Layout.fillWidth: true
            Layout.topMargin: 12
            // The chips centred, with room for the bar under them.
            Layout.preferredHeight: 48
            visible: count > 0
            orientation: ListView.Horizontal
            spacing: 8
            // In line with the cards below.
            leftMargin: Math.max(16, (width - Math.min(width - 32, 1040)) / 2)
            rightMargin: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: RowScrollBar {}
            model: screen.controller ? screen.controller.categories : []
            delegate: AppChip {
                id: chip
                required property var modelData
                objectName: "curatedCategory_" + modelData.id
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                checkable: false
                checked: screen.controller !== null
                         && screen.controller.selectedCategory === modelData.id
                iconName: modelData.icon
                text: modelData.title
                onClicked: screen.controller.selectCategory(modelData.id)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "curatedLoading"
                anchors.centerIn: parent
                running: visible
                visible: screen.controller === null || screen.controller.loading
            }

            PremiumEmptyState {
                objectName: "curatedNoLists"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: screen.controller !== null && !screen.controller.loading
                         && screen.yourLists.length === 0 && screen.otherLists.length === 0
                icon: "auto_stories"
                title: Texts.tr("curated_no_lists", Texts.language)
            }

            Flickable {
                id: body
                objectName: "curatedListsBody"
                anchors.fill: parent
                visible: screen.controller !== null && !screen.controller.loading
                contentWidth: width
                contentHeight: column.implicitHeight + 40
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    x: (body.width - width) / 2
                    y: 16
                    width: Math.min(body.width - 32, 1040)
                    spacing: 14

                    SectionLabel {
                        objectName: "curatedYourLanguages"
                        Layout.fillWidth: true
                        visible: screen.yourLists.length > 0
                        iconName: "translate"
                        text: Texts.tr("curated_section_in_your_languages", Texts.language)
                    }
                    CuratedCardGrid {
                        Layout.fillWidth: true
                        cards: screen.yourLists
                        columns: screen.columns
                        onImportList: id => screen.controller.importList(id)
                    }

                    // Lists in other languages, folded away while lists in the reader's
                    // languages exist.
                    ItemDelegate {
                        id: otherHeader
                        objectName: "curatedOtherLanguages"
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        visible: screen.yourLists.length > 0 && screen.otherLists.length > 0
                        readonly property bool open: screen.controller !== null
                                                     && screen.controller.otherLanguagesOpen
                        Accessible.role: Accessible.Button
                        Accessible.name: Texts.tr("curated_section_other_languages", Texts.language)
                        leftPadding: 0
                        rightPadding: 12
                        background: Rectangle {
                            radius: 14
                            color: otherHeader.hovered ? Theme.fade(Theme.onSurface, 0.05)
                                                       : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            MaterialIcon {
                                name: otherHeader.open ? "expand_less" : "expand_more"
                                size: 24
                                color: Theme.primary
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: Texts.tr("curated_section_other_languages", Texts.language)
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 16
                                    font.weight: Font.Bold
                                    color: Theme.onSurface
                                    wrapMode: Text.WordWrap
                                }
                                PlainLabel {
                                    objectName: "curatedOtherLanguagesHint"
                                    Layout.fillWidth: true
                                    visible: !otherHeader.open
                                    text: screen.controller ? screen.controller.otherLanguagesHint : ""
                                    font: Theme.text.bodySmall.font
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                        onClicked: screen.controller.toggleOtherLanguages()
                    }
                    CuratedCardGrid {
                        objectName: "curatedOtherCards"
                        Layout.fillWidth: true
                        visible: screen.yourLists.length === 0 || otherHeader.open
                        cards: visible ? screen.otherLists : []
                        columns: screen.columns
                        onImportList: id => screen.controller.importList(id)
                    }
                }
            }
        }
    }
}
