import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The quick actions: a search over every action, the add-book button, the scan, search-online
// and configurable tiles, then the page's own actions. `context` is the page's
// `quickActionContext` when it has one: {shelfId, shelfName, collectionId, collectionName,
// contextActions (a Component; it gets `controller`), customActionCard (a Component replacing
// the third tile; it gets `controller` too), onBookAdded, onShelfCreated}.
BottomSheet {
    id: sheet

    required property QuickActionsController controller
    property var context: ({})

    function openWith(pageContext) {
        sheet.context = pageContext || {}
        sheet.controller.setContext(sheet.context)
        search.text = ""
        sheet.controller.searchChanged("")
        open()
    }
    function callContext(name) {
        const callback = sheet.context[name]
        if (typeof callback === "function")
            callback()
    }

    objectName: "quickActionsSheet"

    Connections {
        target: sheet.controller
        function onCloseRequested() { sheet.close() }
        function onBookAdded() { sheet.callContext("onBookAdded") }
        function onShelfCreated() { sheet.callContext("onShelfCreated") }
    }

    ColumnLayout {
        width: sheet.width
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 10
                color: Theme.fade("#9C27B0", Theme.dark ? 0.25 : 0.12)
                MaterialIcon { anchors.centerIn: parent; name: "bolt"; size: 22; color: "#9C27B0" }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("quick_actions_title", Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.bold: true
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 4
            AppTextField {
                id: search
                objectName: "quickActionSearchField"
                iconName: "search"
                Layout.fillWidth: true
                placeholderText: Texts.tr("quick_action_search_hint", Texts.language)
                onTextChanged: sheet.controller.searchChanged(text)
                onAccepted: sheet.controller.submitSearch(text)
            }
            PlainLabel {
                objectName: "quickActionNothingFound"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                visible: sheet.controller.nothingFound
                text: Texts.tr("quick_action_nothing_found", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
            Rectangle {
                objectName: "quickActionResults"
                Layout.fillWidth: true
                visible: sheet.controller.results.length > 0
                implicitHeight: resultColumn.implicitHeight + 8
                radius: 12
                color: Theme.surface
                border.width: 1
                border.color: Theme.outlineVariant
                ColumnLayout {
                    id: resultColumn
                    anchors { fill: parent; margins: 4 }
                    spacing: 0
                    Repeater {
                        model: sheet.controller.results
                        delegate: ItemDelegate {
                            id: result
                            required property var modelData
                            objectName: "quickResult_" + modelData.id
                            Layout.fillWidth: true
                            onClicked: sheet.controller.runFound(result.modelData.id)
                            contentItem: RowLayout {
                                spacing: 12
                                MaterialIcon { name: result.modelData.icon; size: 20; color: result.modelData.color }
                                PlainLabel {
                                    Layout.fillWidth: true
                                    text: Texts.tr(result.modelData.labelKey, Texts.language)
                                    font: Theme.text.bodyMedium.font
                                    color: Theme.onSurface
                                    elide: Text.ElideRight
                                }
                                MaterialIcon { name: "chevron_right"; size: 18; color: Theme.onSurfaceVariant }
                            }
                        }
                    }
                }
            }
        }

        AbstractButton {
            id: addBook
            objectName: "quickAddBookButton"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 50
            Accessible.name: sheet.controller.addButtonText
            onClicked: sheet.controller.addBook()
            background: Rectangle {
                radius: 14
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.primary }
                    GradientStop { position: 1; color: Qt.darker(Theme.primary, 1.25) }
                }
                opacity: addBook.pressed ? 0.85 : 1
            }
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: true }
                MaterialIcon { name: "add"; size: 22; color: "white" }
                PlainLabel {
                    Layout.maximumWidth: sheet.width - 100
                    text: sheet.controller.addButtonText
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { Layout.fillWidth: true }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12
            QuickActionCard {
                objectName: "quickScanTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "qr_code_scanner"
                color: "#FF9800"
                label: Texts.tr("quick_scan_barcode", Texts.language)
                onClicked: sheet.controller.scan()
            }
            QuickActionCard {
                objectName: "quickSearchOnlineTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "travel_explore"
                color: "#2196F3"
                label: Texts.tr("quick_search_online", Texts.language)
                onClicked: sheet.controller.searchOnline()
            }
            Loader {
                id: thirdTile
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 96
                sourceComponent: sheet.context.customActionCard || slotTile
                onLoaded: {
                    if (thirdTile.item.hasOwnProperty("controller"))
                        thirdTile.item.controller = sheet.controller
                }
            }
        }

        Loader {
            id: pageActions
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            active: !!sheet.context.contextActions
            sourceComponent: sheet.context.contextActions || null
            onLoaded: {
                if (pageActions.item.hasOwnProperty("controller"))
                    pageActions.item.controller = sheet.controller
            }
        }

        Item { Layout.preferredHeight: 4 }
    }

    Component {
        id: slotTile
        ConfigurableActionCard {
            objectName: "quickSlotTile"
            actions: sheet.controller
            prefKey: "quick_action_custom_slot"
            defaultActionId: "share_library"
            allowedActionIds: ["share_library", "inventory", "create_shelf", "add_manual",
                               "find_library", "find_network_book"]
            handlers: ({
                share_library: () => sheet.controller.runSlot("share_library"),
                inventory: () => sheet.controller.runSlot("inventory"),
                create_shelf: () => sheet.controller.runSlot("create_shelf"),
                add_manual: () => sheet.controller.runSlot("add_manual"),
                find_library: () => sheet.controller.runSlot("find_library"),
                find_network_book: () => sheet.controller.runSlot("find_network_book")
            })
        }
    }
}
