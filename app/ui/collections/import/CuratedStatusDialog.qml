pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Asks which status a curated list's books get; ends with "owned", "to_read" or "wanting", or
// undefined when cancelled.
AppDialog {
    id: dialog

    property string status: "wanting"
    readonly property var statuses: [
        { value: "owned", labelKey: "no_reading_status", icon: "remove_circle_outline" },
        { value: "to_read", labelKey: "to_read_status", icon: "bookmark" },
        { value: "wanting", labelKey: "wishlist_status", icon: "favorite" }
    ]

    objectName: "curatedStatusDialog"
    showCancel: true
    confirmText: Texts.tr("import", Texts.language)
    confirmValue: status

    body: [
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: Texts.tr("imported_books_status", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.onSurface
        },
        ComboBox {
            id: picker
            objectName: "curatedStatusPicker"
            Layout.fillWidth: true
            Layout.topMargin: 6
            model: dialog.statuses
            currentIndex: dialog.statuses.findIndex(o => o.value === dialog.status)
            onActivated: index => dialog.status = dialog.statuses[index].value
            contentItem: RowLayout {
                spacing: 10
                MaterialIcon {
                    Layout.leftMargin: 12
                    name: picker.currentIndex >= 0 ? dialog.statuses[picker.currentIndex].icon : ""
                    size: 20
                    color: Theme.primary
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: picker.currentIndex >= 0
                          ? Texts.tr(dialog.statuses[picker.currentIndex].labelKey, Texts.language)
                          : ""
                    elide: Text.ElideRight
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurface
                }
            }
            delegate: ItemDelegate {
                id: option
                required property var modelData
                required property int index
                objectName: "curatedStatus_" + modelData.value
                width: picker.width
                highlighted: picker.highlightedIndex === index
                contentItem: RowLayout {
                    spacing: 10
                    MaterialIcon { name: option.modelData.icon; size: 20; color: Theme.primary }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr(option.modelData.labelKey, Texts.language)
                        font: Theme.text.bodyLarge.font
                        color: Theme.onSurface
                    }
                }
            }
        },
        PlainLabel {
            objectName: "curatedStatusHint"
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: Texts.tr(dialog.status === "wanting" ? "books_added_to_wishlist"
                                                      : "copies_created_automatically",
                           Texts.language)
            wrapMode: Text.WordWrap
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
        }
    ]
}
