pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The add form's middle: publisher and year, summary, page count, price, ownership, formats and
// the status chips.
ColumnLayout {
    id: section

    // The add or the edit form.
    required property QtObject controller

    spacing: 10

    GridLayout {
        Layout.fillWidth: true
        columns: section.width < 420 ? 1 : 2
        columnSpacing: 16
        rowSpacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 10
            SectionLabel {
                Layout.fillWidth: true
                iconName: "business"
                text: Texts.tr("publisher_label", Texts.language)
            }
            FormTextField {
                objectName: "publisherField"
                highlighted: section.controller.autoFilledFields.indexOf("publisher") >= 0
                Layout.fillWidth: true
                placeholderText: Texts.tr("publisher_hint", Texts.language)
                text: section.controller.publisher
                onEdited: value => section.controller.publisher = value
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 10
            SectionLabel {
                Layout.fillWidth: true
                iconName: "calendar_today"
                text: Texts.tr("year_label", Texts.language)
            }
            FormTextField {
                objectName: "yearField"
                highlighted: section.controller.autoFilledFields.indexOf("year") >= 0
                Layout.fillWidth: true
                placeholderText: Texts.tr("year_hint", Texts.language)
                inputMethodHints: Qt.ImhDigitsOnly
                text: section.controller.year
                onEdited: value => section.controller.year = value
            }
        }
    }
    DottedDivider { Layout.fillWidth: true }

    SectionLabel {
        Layout.fillWidth: true
        iconName: "notes"
        text: Texts.tr("summary_label", Texts.language)
    }
    FormTextField {
        objectName: "summaryField"
        highlighted: section.controller.autoFilledFields.indexOf("summary") >= 0
        Layout.fillWidth: true
        multiline: true
        lines: 4
        placeholderText: Texts.tr("summary_hint", Texts.language)
        text: section.controller.summary
        onEdited: value => section.controller.summary = value
    }
    DottedDivider { Layout.fillWidth: true }

    SectionLabel {
        Layout.fillWidth: true
        iconName: "auto_stories"
        text: Texts.tr("page_count_label", Texts.language)
    }
    FormTextField {
        objectName: "pageCountField"
        Layout.fillWidth: true
        placeholderText: Texts.tr("page_count_hint", Texts.language)
        inputMethodHints: Qt.ImhDigitsOnly
        text: section.controller.pageCount
        onEdited: value => section.controller.pageCount = value
    }

    DottedDivider { Layout.fillWidth: true; visible: section.controller.commerceEnabled }
    SectionLabel {
        Layout.fillWidth: true
        visible: section.controller.commerceEnabled
        iconName: "sell"
        text: Texts.tr("price_label", Texts.language)
    }
    FormTextField {
        objectName: "priceField"
        Layout.fillWidth: true
        visible: section.controller.commerceEnabled
        placeholderText: "0.00"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        suffix: section.controller.currency
        text: section.controller.price
        onEdited: value => section.controller.price = value
    }
    DottedDivider { Layout.fillWidth: true }

    ToggleTile {
        objectName: "ownedTile"
        Layout.fillWidth: true
        accent: Theme.primary
        iconOn: "library_books"
        iconOff: "bookmark_add"
        label: Texts.tr("own_this_book", Texts.language)
        helper: Texts.tr("own_this_book_hint", Texts.language)
        value: section.controller.owned
        onToggledTo: value => section.controller.owned = value
    }

    Rectangle {
        objectName: "formatsCard"
        Layout.fillWidth: true
        Layout.topMargin: 6
        visible: section.controller.digitalFormatsEnabled
        implicitHeight: formats.implicitHeight + 24
        radius: 12
        color: Theme.fade(Theme.onSurface, 0.03)
        border.width: 1
        border.color: Theme.divider.color
        ColumnLayout {
            id: formats
            anchors { fill: parent; margins: 12 }
            spacing: 8
            SectionLabel {
                Layout.fillWidth: true
                iconName: "devices"
                text: Texts.tr("digital_formats_label", Texts.language)
                helper: Texts.tr("digital_formats_helper", Texts.language)
            }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: [{ value: "paper", key: "format_paper", icon: "menu_book" },
                            { value: "ebook", key: "format_ebook", icon: "tablet_android" },
                            { value: "audiobook", key: "format_audiobook", icon: "headset" }]
                    delegate: AppChip {
                        required property var modelData
                        objectName: "formatChip_" + modelData.value
                        checkable: true
                        iconName: modelData.icon
                        text: Texts.tr(modelData.key, Texts.language)
                        checked: section.controller.digitalFormats.indexOf(modelData.value) >= 0
                        onClicked: section.controller.toggleFormat(modelData.value)
                    }
                }
            }
        }
    }

    DottedDivider { Layout.fillWidth: true }
    SectionLabel {
        Layout.fillWidth: true
        iconName: "flag"
        text: Texts.tr("status_label", Texts.language)
        helper: Texts.tr("status_helper", Texts.language)
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: section.controller.statusOptions
            delegate: StatusChip {
                required property var modelData
                option: modelData
                onClicked: section.controller.toggleStatus(modelData.value)
            }
        }
    }
    DottedDivider { Layout.fillWidth: true }
}
