pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One queued entry at a time: a new book's title, authors, publisher and year can be corrected.
// Closing, previous and next write the shown entry back first; dismissing drops its edits. With
// `reviewMode` the bar steps through the queue and its last step files the batch.
BottomSheet {
    id: sheet

    required property ScanScreenController controller
    property int position: 0
    property bool reviewMode: false
    property bool commitAfterClose: false
    readonly property int count: controller ? controller.queueLength : 0
    readonly property var entry: controller && position < count ? controller.queue[position] : ({})
    readonly property bool existing: entry.existing === true

    function show(at, review) {
        position = at
        reviewMode = review
        commitAfterClose = false
        load()
        open()
    }
    function load() {
        titleField.text = entry.fieldTitle ?? ""
        authorField.text = entry.author ?? ""
        publisherField.text = entry.publisher ?? ""
        yearField.text = entry.year ?? ""
    }
    function writeBack() {
        if (!existing)
            controller.saveEntry(position, titleField.text, authorField.text,
                                 publisherField.text, yearField.text)
    }
    function step(by) {
        writeBack()
        position += by
        load()
    }

    objectName: "reviewSheet"
    onFinished: {
        if (commitAfterClose && controller)
            controller.commit()
    }

    ColumnLayout {
        width: sheet.width
        height: (sheet.parent ? sheet.parent.height * 0.75 : 600) - 36
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            PlainLabel {
                objectName: "reviewPosition"
                visible: sheet.count > 1
                text: Texts.count(sheet.position + 1, Texts.language) + "/" + Texts.count(sheet.count, Texts.language)
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.titleMedium.font.pixelSize
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "reviewClose"
                contentItem: MaterialIcon { name: "close"; color: Theme.onSurface }
                PlainToolTip { text: Texts.tr("close", Texts.language) }
                Accessible.name: Texts.tr("close", Texts.language)
                onClicked: {
                    sheet.writeBack()
                    sheet.finish(true)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 16
            Rectangle {
                implicitWidth: 70
                implicitHeight: 100
                radius: 8
                color: Theme.fade(Theme.onSurface, 0.12)
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: cover.status !== CoverImage.Ready
                    name: "book"
                    size: 30
                    color: Theme.fade(Theme.onSurface, 0.45)
                }
                CoverImage {
                    id: cover
                    anchors.fill: parent
                    coverUrl: sheet.entry.coverUrl ?? ""
                    radius: 8
                    opacity: status === CoverImage.Ready ? 1 : 0
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                PlainLabel {
                    objectName: "reviewIsbn"
                    text: Texts.labelled("ISBN", sheet.entry.isbn ?? "", Texts.language)
                    color: Theme.onSurfaceVariant
                    font: Theme.text.bodyMedium.font
                }
                PlainLabel {
                    visible: sheet.existing
                    text: Texts.tr("batch_scan_existing_title", Texts.language)
                    color: "white"
                    font: Theme.text.labelMedium.font
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 3
                    bottomPadding: 3
                    background: Rectangle { radius: 6; color: "#2196F3" }
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            visible: !sheet.existing

            ColumnLayout {
                x: 20
                width: parent.width - 40
                spacing: 10
                PlainLabel { text: Texts.tr("title_label", Texts.language); color: Theme.onSurfaceVariant; font: Theme.text.labelLarge.font }
                FormTextField { id: titleField; objectName: "reviewTitle"; Layout.fillWidth: true }
                PlainLabel { text: Texts.tr("author_label", Texts.language); color: Theme.onSurfaceVariant; font: Theme.text.labelLarge.font }
                FormTextField { id: authorField; objectName: "reviewAuthor"; Layout.fillWidth: true }
                PlainLabel { text: Texts.tr("publisher_label", Texts.language); color: Theme.onSurfaceVariant; font: Theme.text.labelLarge.font }
                FormTextField { id: publisherField; objectName: "reviewPublisher"; Layout.fillWidth: true }
                PlainLabel { text: Texts.tr("year_label", Texts.language); color: Theme.onSurfaceVariant; font: Theme.text.labelLarge.font }
                FormTextField {
                    id: yearField
                    objectName: "reviewYear"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhDigitsOnly
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: sheet.existing
            spacing: 4
            PlainLabel {
                Layout.fillWidth: true
                text: sheet.entry.title ?? ""
                wrapMode: Text.WordWrap
                color: Theme.onSurface
                font: Theme.text.headlineMedium.font
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: (sheet.entry.author ?? "").length > 0
                text: sheet.entry.author ?? ""
                color: Theme.onSurfaceVariant
                font: Theme.text.titleMedium.font
            }
            Item { Layout.fillHeight: true }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            visible: sheet.reviewMode
            ThemedButton {
                objectName: "reviewPrev"
                kind: "text"
                iconName: "arrow_back"
                opacity: sheet.position > 0 ? 1 : 0
                enabled: sheet.position > 0
                text: Texts.tr("batch_scan_prev", Texts.language)
                onClicked: sheet.step(-1)
            }
            Item { Layout.fillWidth: true }
            ThemedButton {
                objectName: "reviewNext"
                visible: sheet.position < sheet.count - 1
                iconName: "arrow_forward"
                text: Texts.tr("batch_scan_next", Texts.language)
                onClicked: sheet.step(1)
            }
            ThemedButton {
                objectName: "reviewSave"
                visible: sheet.position >= sheet.count - 1
                iconName: "save"
                text: Texts.tr("batch_scan_save", Texts.language) + " (" + Texts.count(sheet.count, Texts.language) + ")"
                onClicked: {
                    sheet.writeBack()
                    sheet.commitAfterClose = true
                    sheet.finish(true)
                }
            }
        }
    }
}
