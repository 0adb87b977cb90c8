pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A book across the connected libraries: the search field, then the prompt, the progress, the
// found books with the library holding each and a request button, or the no-results note.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property NetworkSearchController controller:
        page ? page.controller as NetworkSearchController : null

    objectName: "networkSearchScreen"
    background: PageGradient {}

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: screen.controller !== null

        AppTextField {
            id: field
            objectName: "networkSearchField"
            iconName: "search"
            clearable: true
            clearObjectName: "networkSearchClear"
            onCleared: screen.controller.clear()
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 48
            placeholderText: Texts.tr("network_search_hint", Texts.language)
            inputMethodHints: Qt.ImhNoPredictiveText
            onAccepted: screen.controller.submit(text)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "networkSearchLoading"
                anchors.centerIn: parent
                visible: screen.controller !== null && screen.controller.bodyState === "loading"
                running: visible
            }

            ListView {
                id: list
                objectName: "networkSearchResults"
                anchors.fill: parent
                visible: screen.controller !== null && screen.controller.bodyState === "results"
                clip: true
                topMargin: 12
                bottomMargin: 16
                spacing: 10
                model: screen.controller ? screen.controller.results : null
                boundsBehavior: Flickable.DragOverBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: ThemeCard {
                    id: card
                    required property int index
                    required property string title
                    required property string author
                    required property string library

                    objectName: "networkSearchResult"
                    x: Math.max(16, (list.width - width) / 2)
                    width: Math.min(list.width - 32, 720)
                    implicitHeight: row.implicitHeight + 28

                    RowLayout {
                        id: row
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                                  leftMargin: 14; rightMargin: 12 }
                        spacing: 14

                        Rectangle {
                            Layout.alignment: Qt.AlignVCenter
                            implicitWidth: 44
                            implicitHeight: 44
                            radius: 12
                            color: Theme.fade(Theme.primary, 0.12)
                            MaterialIcon { anchors.centerIn: parent; name: "menu_book"; size: 24; color: Theme.primary }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            PlainLabel {
                                objectName: "networkSearchResultTitle"
                                Layout.fillWidth: true
                                text: card.title
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                wrapMode: Text.WordWrap
                                font.family: Theme.fontFamily
                                font.pixelSize: 15 * Theme.textScale
                                font.weight: Font.Bold
                                color: Theme.onSurface
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: card.author
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Theme.fontFamily
                                font.pixelSize: 13 * Theme.textScale
                                color: Theme.onSurfaceVariant
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                spacing: 5
                                MaterialIcon { name: "local_library"; size: 15; color: Theme.primary }
                                PlainLabel {
                                    objectName: "networkSearchResultLibrary"
                                    Layout.fillWidth: true
                                    text: card.library
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12 * Theme.textScale
                                    font.weight: Font.DemiBold
                                    color: Theme.primary
                                }
                            }
                        }
                        ThemedButton {
                            id: request
                            objectName: "networkSearchRequest"
                            Layout.alignment: Qt.AlignVCenter
                            text: Texts.tr("request_book_btn", Texts.language)
                            iconName: "send"
                            Accessible.name: text
                            onClicked: screen.controller.requestRow(card.index)
                        }
                    }
                }
            }

            PremiumEmptyState {
                objectName: "networkSearchNone"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: screen.controller !== null && screen.controller.bodyState === "none"
                icon: "search_off"
                accentColor: Theme.onSurfaceVariant
                message: screen.controller ? screen.controller.noResultText : ""
            }

            PremiumEmptyState {
                objectName: "networkSearchPrompt"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: screen.controller !== null && screen.controller.bodyState === "prompt"
                icon: "travel_explore"
                accentColor: "#43A047"
                title: Texts.tr("network_search_prompt", Texts.language)
            }
        }
    }
}
