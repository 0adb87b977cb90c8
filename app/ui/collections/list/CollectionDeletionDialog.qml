import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Before a collection goes: the warning and, when its preview counts books, the choice to delete
// them too, with how many would go and how many stay once it is ticked. Ends with true (the
// books go too), false (the collection alone) or undefined (cancelled, or a tap outside).
AppDialog {
    id: dialog

    property bool hasBooks: false
    property string summary
    property bool deleteBooks: false

    // `args` as the controller asks: {hasBooks, toDelete, toKeep, summary}.
    function show(args) {
        hasBooks = args.hasBooks === true
        summary = args.summary ?? ""
        deleteBooks = false
        open()
    }

    objectName: "collectionDeletionDialog"
    kind: "alert"
    showCancel: true
    destructive: true
    title: Texts.tr("delete_collection_title", Texts.language)
    message: Texts.tr("delete_collection_warning", Texts.language)
    confirmText: Texts.tr("delete", Texts.language)
    confirmValue: hasBooks && deleteBooks

    body: [
        CheckBox {
            id: includeBooks
            objectName: "deleteBooksTickbox"
            Layout.fillWidth: true
            Layout.topMargin: 8
            leftPadding: 0
            visible: dialog.hasBooks
            checked: dialog.deleteBooks
            text: Texts.tr("delete_collection_include_books", Texts.language)
            contentItem: PlainLabel {
                leftPadding: includeBooks.indicator.width + 8
                text: includeBooks.text
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignVCenter
            }
            onToggled: dialog.deleteBooks = checked
        },
        ColumnLayout {
            objectName: "deletionPreviewSummary"
            Layout.fillWidth: true
            Layout.leftMargin: 48
            Layout.rightMargin: 8
            Layout.bottomMargin: 4
            visible: dialog.hasBooks && dialog.deleteBooks
            spacing: 4
            PlainLabel {
                objectName: "deletionPreviewCounts"
                Layout.fillWidth: true
                text: dialog.summary
                font.family: Theme.text.bodyMedium.font.family
                font.pixelSize: Theme.text.bodyMedium.font.pixelSize
                font.weight: Font.DemiBold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("delete_collection_preview_legend", Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
    ]
}
