pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The edit form: the add form's fields, plus the first copy's availability, the reading dates,
// the cover replaced at once and the delete button, under the add form's bar.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property EditBookController controller:
        page ? page.controller as EditBookController : null
    readonly property bool ownTopBar: true

    objectName: "editBookScreen"
    background: PageGradient {}

    header: AddBookTopBar {
        visible: screen.controller !== null
        controller: screen.controller
        saveKey: "save_changes"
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

            SectionLabel {
                Layout.fillWidth: true
                iconName: "menu_book"
                text: Texts.tr("title_label", Texts.language)
            }
            FormTextField {
                objectName: "titleField"
                Layout.fillWidth: true
                highlighted: screen.controller.autoFilledFields.indexOf("title") >= 0
                placeholderText: Texts.tr("enter_book_title", Texts.language)
                text: screen.controller.title
                error: screen.controller.titleError
                onEdited: value => screen.controller.title = value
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
                profiles: []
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
                placeholderText: Texts.tr("enter_isbn", Texts.language)
                inputMethodHints: Qt.ImhPreferNumbers
                font.family: "monospace"
                font.letterSpacing: 2
                text: screen.controller.isbn
                onEdited: value => screen.controller.isbn = value
                BusyIndicator {
                    objectName: "isbnLookupBusy"
                    width: 24
                    height: 24
                    visible: screen.controller.fetchingDetails
                    running: visible
                }
            }
            DottedDivider { Layout.fillWidth: true }

            RowLayout {
                objectName: "editCoverSection"
                Layout.fillWidth: true
                spacing: 16
                Item {
                    Layout.preferredWidth: 72
                    Layout.preferredHeight: 108
                    ThemeShadow {
                        anchors.fill: parent
                        kind: "subtleShadow"
                        cornerRadius: 8
                    }
                    Rectangle {
                        objectName: "editCoverPlaceholder"
                        anchors.fill: parent
                        visible: screen.controller.coverAddress === ""
                        radius: 8
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.divider.color
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "menu_book"
                            color: Theme.fade(Theme.onSurface, 0.4)
                        }
                    }
                    // A book's own cover file keeps its path from one replacement to the next: the
                    // version in the address makes the new picture load.
                    Image {
                        objectName: "editCoverFile"
                        anchors.fill: parent
                        visible: screen.controller.coverAddress.startsWith("/")
                        fillMode: Image.PreserveAspectCrop
                        cache: false
                        source: visible ? "file://" + screen.controller.coverAddress + "?v="
                                          + screen.controller.coverVersion : ""
                    }
                    CachedBookCover {
                        anchors.fill: parent
                        visible: screen.controller.coverAddress !== ""
                                 && !screen.controller.coverAddress.startsWith("/")
                        coverUrl: visible ? screen.controller.coverAddress : ""
                        title: screen.controller.title
                        borderRadius: 8
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    SectionLabel {
                        Layout.fillWidth: true
                        iconName: "image"
                        text: Texts.tr("cover_label", Texts.language)
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: [{ name: "takeCoverPhoto", icon: "photo_camera",
                                      key: "cover_take_photo_short", camera: true },
                                    { name: "chooseCover", icon: "photo_library",
                                      key: "cover_choose_short", camera: false }]
                                // Named in full for assistive technologies: the short label needs
                                // the section's heading beside it.
                            delegate: AbstractButton {
                                id: coverAction
                                required property var modelData
                                objectName: modelData.name
                                Accessible.role: Accessible.Button
                                Accessible.name: Texts.tr(modelData.camera ? "cover_take_photo_tooltip"
                                                                           : "cover_choose_file",
                                                          Texts.language)
                                visible: !modelData.camera || screen.controller.cameraAvailable
                                hoverEnabled: true
                                implicitHeight: 36
                                implicitWidth: actionRow.implicitWidth + leftPadding + rightPadding
                                leftPadding: 14
                                rightPadding: 16
                                background: Rectangle {
                                    radius: 18
                                    color: coverAction.hovered ? Theme.fade(Theme.primary, 0.08)
                                                               : "transparent"
                                    border.width: 1
                                    border.color: Theme.primaryInk
                                }
                                contentItem: RowLayout {
                                    id: actionRow
                                    spacing: 6
                                    MaterialIcon {
                                        name: coverAction.modelData.icon
                                        size: 18
                                        color: Theme.primary
                                    }
                                    PlainLabel {
                                        text: Texts.tr(coverAction.modelData.key, Texts.language)
                                        font: Theme.text.labelLarge.font
                                        color: Theme.primaryInk
                                    }
                                }
                                onClicked: modelData.camera ? screen.controller.takePhoto()
                                                            : screen.controller.chooseCover()
                            }
                        }
                    }
                }
            }
            DottedDivider { Layout.fillWidth: true }

            AddBookDetailsSection {
                Layout.fillWidth: true
                controller: screen.controller
            }

            SectionLabel {
                Layout.fillWidth: true
                visible: screen.controller.hasCopy
                iconName: "inventory_2"
                text: Texts.tr("availability_label", Texts.language)
                helper: Texts.tr("availability_helper", Texts.language)
            }
            Flow {
                objectName: "availabilityChips"
                Layout.fillWidth: true
                visible: screen.controller.hasCopy
                spacing: 8
                Repeater {
                    model: screen.controller.availabilityOptions
                    delegate: StatusChip {
                        required property var modelData
                        option: modelData
                        onClicked: screen.controller.copyStatus = modelData.value
                    }
                }
            }
            DottedDivider { Layout.fillWidth: true; visible: screen.controller.hasCopy }

            Repeater {
                model: [{ which: "started", shown: screen.controller.showsStartedDate,
                          text: screen.controller.startedDateShown, key: "started_reading" },
                        { which: "finished", shown: screen.controller.showsFinishedDate,
                          text: screen.controller.finishedDateShown, key: "finished_reading" }]
                delegate: ColumnLayout {
                    id: dateSection
                    required property var modelData
                    Layout.fillWidth: true
                    visible: modelData.shown
                    spacing: 8
                    SectionLabel {
                        Layout.fillWidth: true
                        iconName: "event"
                        text: Texts.tr(dateSection.modelData.key + "_label", Texts.language)
                        helper: Texts.tr(dateSection.modelData.key + "_helper", Texts.language)
                    }
                    FormTextField {
                        objectName: dateSection.modelData.which + "DateField"
                        Layout.fillWidth: true
                        Component.onCompleted: input.readOnly = true
                        placeholderText: Texts.tr("select_date", Texts.language)
                        text: dateSection.modelData.text
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                datePicker.which = dateSection.modelData.which
                                datePicker.initial = screen.controller.pickerStart(datePicker.which)
                                datePicker.open()
                            }
                        }
                    }
                    DottedDivider { Layout.fillWidth: true }
                }
            }

            HierarchicalTagSelector {
                Layout.fillWidth: true
                controller: screen.controller.shelves
            }
            DottedDivider { Layout.fillWidth: true }

            CollectionSelector {
                objectName: "editCollections"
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

            AbstractButton {
                id: deleteButton
                objectName: "deleteBookButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                hoverEnabled: true
                enabled: !screen.controller.saving
                opacity: enabled ? 1 : 0.5
                implicitHeight: 40
                implicitWidth: deleteRow.implicitWidth + leftPadding + rightPadding
                leftPadding: 16
                rightPadding: 16
                background: Rectangle {
                    radius: 20
                    color: deleteButton.hovered ? Theme.fade(Theme.error, 0.08) : "transparent"
                }
                contentItem: RowLayout {
                    id: deleteRow
                    spacing: 6
                    MaterialIcon { name: "delete_outline"; size: 18; color: Theme.error }
                    PlainLabel {
                        text: Texts.tr("delete_book_btn", Texts.language)
                        font: Theme.text.labelLarge.font
                        color: Theme.error
                        // In the theme's error colour on the page.
                        property bool colorsByDesign: true
                    }
                }
                onClicked: screen.controller.remove()
            }

            Item { Layout.preferredHeight: 32 }
        }
    }

    BookDatePickerDialog {
        id: datePicker
        property string which: "started"
        first: screen.controller ? screen.controller.earliestDate : new Date(2000, 0, 1)
        last: new Date()
        onFinished: value => {
            if (value !== undefined && value !== null)
                screen.controller.setDate(which, value)
        }
    }

    AppDialog {
        id: question
        objectName: "editBookQuestion"
        property int serial: 0
        kind: "alert"
        showCancel: true
        destructive: true
        onFinished: value => {
            if (value === true)
                screen.controller.prompts.answer(serial, true)
            else
                screen.controller.prompts.dismiss(serial)
        }
    }

    CoverFilePicker {
        id: coverFile
        objectName: "coverFilePicker"
        prompts: screen.controller ? screen.controller.prompts : null
    }

    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind, args) {
            if (kind === "chooseImageFile") {
                coverFile.ask(serial)
                return
            }
            question.serial = serial
            if (kind === "deleteBook") {
                question.title = Texts.tr("delete_book_title", Texts.language)
                question.message = Texts.tr("delete_book_confirm", Texts.language)
                question.confirmText = Texts.tr("delete_book_btn", Texts.language)
            } else if (kind === "removeCopies") {
                question.title = Texts.tr("remove_copies_title", Texts.language)
                question.message = Texts.tr("remove_copies_confirm", Texts.language)
                    .replace("%d", Texts.count(args.count, Texts.language))
                question.confirmText = Texts.tr("remove_copies_btn", Texts.language)
            } else {
                screen.controller.prompts.dismiss(serial)
                return
            }
            question.open()
        }
    }
}
