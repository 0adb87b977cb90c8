pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The add form: title, authors, ISBN with its look-up, cover, publisher and year, summary, page
// count, price, ownership, formats, status, shelves and the private switch, under its own bar.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property AddBookController controller:
        page ? page.controller as AddBookController : null
    readonly property bool ownTopBar: true

    objectName: "addBookScreen"
    background: PageGradient {}

    header: AddBookTopBar {
        visible: screen.controller !== null
        controller: screen.controller
        helpPage: "add_book"
        router: screen.router
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.controller !== null

        ColumnLayout {
            id: form
            width: Math.min(scroll.availableWidth - 48, 720)
            x: (scroll.availableWidth - width) / 2
            spacing: 10

            Item { Layout.preferredHeight: 14 }

            DuplicateIsbnBanner {
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                visible: screen.controller.isbnExists
                controller: screen.controller
            }

            SectionLabel {
                Layout.fillWidth: true
                iconName: "menu_book"
                text: Texts.tr("title_label", Texts.language)
            }
            TitleCompletionField {
                Layout.fillWidth: true
                controller: screen.controller
            }
            DottedDivider { Layout.fillWidth: true }

            SectionLabel {
                Layout.fillWidth: true
                iconName: "person_outline"
                text: Texts.tr("author_label", Texts.language)
                helper: Texts.tr("author_helper", Texts.language)
            }
            AuthorField {
                Layout.fillWidth: true
                field: screen.controller.authorField
                profiles: screen.controller.authorProfiles
            }
            DottedDivider { Layout.fillWidth: true }

            SectionLabel {
                Layout.fillWidth: true
                iconName: "qr_code"
                text: Texts.tr("isbn_label", Texts.language)
            }
            FormTextField {
                objectName: "isbnField"
                Layout.fillWidth: true
                placeholderText: Texts.tr("enter_isbn_autofill", Texts.language)
                hintWraps: true
                inputMethodHints: Qt.ImhPreferNumbers
                font.family: "monospace"
                font.letterSpacing: 2
                text: screen.controller.isbn
                onEdited: value => screen.controller.isbn = value
                leading: ToolButton {
                    objectName: "scanIsbnButton"
                    PlainToolTip { text: Texts.tr("scan_isbn_title", Texts.language) }
                    contentItem: MaterialIcon { name: "document_scanner"; color: Theme.primary }
                    onClicked: screen.controller.scanIsbn()
                }
                Item {
                    width: 40
                    height: 40
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: screen.controller.fetchingDetails
                        running: visible
                    }
                    ToolButton {
                        objectName: "lookupIsbnButton"
                        anchors.fill: parent
                        visible: !screen.controller.fetchingDetails
                        PlainToolTip { text: Texts.tr("lookup_isbn", Texts.language) }
                        Accessible.name: Texts.tr("lookup_isbn", Texts.language)
                        contentItem: MaterialIcon { name: "search"; color: Theme.primary }
                        onClicked: screen.controller.lookUpNow()
                    }
                }
            }

            DottedDivider { Layout.fillWidth: true; visible: screen.controller.coverShown }
            CoverField {
                Layout.fillWidth: true
                visible: screen.controller.coverShown
                controller: screen.controller
            }
            DottedDivider { Layout.fillWidth: true }

            AddBookDetailsSection {
                Layout.fillWidth: true
                controller: screen.controller
            }

            HierarchicalTagSelector {
                Layout.fillWidth: true
                controller: screen.controller.shelves
            }
            DottedDivider { Layout.fillWidth: true }

            CollectionSelector {
                objectName: "addCollections"
                Layout.fillWidth: true
                controller: screen.controller.collections
            }

            DottedDivider { Layout.fillWidth: true; visible: screen.controller.allowPrivateBooks }
            ToggleTile {
                objectName: "privateTile"
                Layout.fillWidth: true
                visible: screen.controller.allowPrivateBooks
                accent: "#FFA000"
                iconOn: "visibility_off"
                iconOff: "visibility"
                label: Texts.tr("book_private", Texts.language)
                helper: Texts.tr("book_private_desc", Texts.language)
                value: screen.controller.isPrivate
                onToggledTo: value => screen.controller.isPrivate = value
            }

            Item { Layout.preferredHeight: 32 }
        }
    }

    EditionPickerSheet {
        picker: screen.controller && screen.controller.titleCompletion
                ? screen.controller.titleCompletion.editionPicker : null
    }

    AppDialog {
        id: discardDialog
        objectName: "discardDialog"
        title: Texts.tr("discard_changes_title", Texts.language)
        message: Texts.tr("discard_changes_message", Texts.language)
        // Discard is a button beside Cancel, in the colour of a removal.
        showCancel: true
        destructive: true
        confirmText: Texts.tr("discard", Texts.language)
        onFinished: value => {
            if (value === true)
                screen.controller.discard()
        }
    }

    CoverFilePicker {
        id: coverFile
        objectName: "coverFilePicker"
        prompts: screen.controller ? screen.controller.prompts : null
    }

    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind) {
            if (kind === "chooseImageFile") {
                coverFile.ask(serial)
            } else {
                screen.controller.prompts.dismiss(serial)
            }
        }
    }

    Connections {
        target: screen.controller
        function onDiscardRequested() { discardDialog.open() }
    }
}
