pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The search row (title, filters, search), the source chips and the advanced filters: author,
// subject and the reading language.
ColumnLayout {
    id: filters

    required property ExternalSearchController controller

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        FormTextField {
            objectName: "externalSearchTitle"
            Layout.fillWidth: true
            placeholderText: Texts.tr("search_placeholder", Texts.language)
            text: filters.controller.title
            leading: MaterialIcon {
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                leftPadding: 8
                name: "search"
                size: 20
                color: Theme.onSurfaceVariant
            }
            onEdited: (value) => filters.controller.title = value
            onAccepted: filters.controller.search()
        }
        ToolButton {
            objectName: "externalSearchFilters"
            PlainToolTip { text: Texts.tr("advanced_filters", Texts.language) }
            Accessible.name: Texts.tr("advanced_filters", Texts.language)
            contentItem: MaterialIcon {
                name: filters.controller.filtersShown ? "filter_list_off" : "filter_list"
                color: filters.controller.filtersShown ? Theme.primary : Theme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: filters.controller.toggleFilters()
        }
        Button {
            objectName: "externalSearchButton"
            implicitHeight: 52
            implicitWidth: 56
            // As tall as the field beside it: the style's insets would take 12 of it.
            topInset: 0
            bottomInset: 0
            enabled: !filters.controller.searching
            highlighted: true
            Accessible.name: Texts.tr("feature_search", Texts.language)
            contentItem: Item {
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: !filters.controller.searching
                    name: "search"
                    color: Theme.onPrimary
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: filters.controller.searching
                    running: visible
                    width: 24
                    height: 24
                }
            }
            onClicked: filters.controller.search()
        }
    }

    Flickable {
        objectName: "externalSearchSources"
        Layout.fillWidth: true
        // The chips, then room for the bar under them.
        Layout.preferredHeight: 32 + 10
        visible: filters.controller.sourceChipsShown
        contentWidth: chips.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        ScrollBar.horizontal: RowScrollBar {}
        Row {
            id: chips
            spacing: 8
            Repeater {
                model: filters.controller.sourceOptions
                delegate: AppChip {
                    id: chip
                    required property var modelData
                    required property int index
                    objectName: "sourceChip_" + (modelData.value.length > 0 ? modelData.value : "all")
                    text: modelData.label
                    checkable: false
                    leftPadding: 12
                    rightPadding: 12
                    checked: modelData.selected
                    iconName: modelData.warning ? "warning_amber" : ""
                    font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                    PlainToolTip {
                        text: Texts.tr("google_books_no_api_key_badge", Texts.language)
                        visible: chip.modelData.warning && parent.hovered
                    }
                    onClicked: filters.controller.selectSource(index)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "externalSearchAdvanced"
        Layout.fillWidth: true
        spacing: 8
        visible: opacity > 0
        opacity: filters.controller.filtersShown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        GridLayout {
            Layout.fillWidth: true
            columns: filters.width >= 640 ? 3 : 1
            columnSpacing: 12
            rowSpacing: 8

            FormTextField {
                objectName: "externalSearchAuthor"
                Layout.fillWidth: true
                placeholderText: Texts.tr("author_label", Texts.language)
                text: filters.controller.author
                leading: MaterialIcon {
                    leftPadding: 8
                    name: "person"
                    size: 20
                    color: Theme.onSurfaceVariant
                }
                onEdited: (value) => filters.controller.author = value
                onAccepted: subject.input.forceActiveFocus()
            }
            FormTextField {
                id: subject
                objectName: "externalSearchSubject"
                Layout.fillWidth: true
                placeholderText: Texts.tr("subject_label", Texts.language)
                text: filters.controller.subject
                leading: MaterialIcon {
                    leftPadding: 8
                    name: "category"
                    size: 20
                    color: Theme.onSurfaceVariant
                }
                onEdited: (value) => filters.controller.subject = value
                onAccepted: filters.controller.search()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                MaterialIcon { name: "language"; size: 20; color: Theme.onSurfaceVariant }
                ComboBox {
                    objectName: "externalSearchLanguage"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    flat: true
                    model: filters.controller.languageOptions
                    textRole: "label"
                    currentIndex: filters.controller.languageIndex
                    Accessible.name: Texts.tr("language_filter", Texts.language)
                    PlainToolTip { text: Texts.tr("language_filter", Texts.language) }
                    background: Rectangle {
                        radius: 8
                        color: Theme.fade(Theme.onSurface, Theme.dark ? 0.06 : 0.035)
                        border.width: 1
                        border.color: Theme.outline
                    }
                    onActivated: (index) => filters.controller.selectLanguage(index)
                }
            }
        }
    }
}
