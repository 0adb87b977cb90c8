pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The contact form: name and first name, how to reach the person, the address and notes; save
// (or update) in the bar.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property AddContactController controller:
        page ? page.controller as AddContactController : null
    readonly property bool ownTopBar: true
    readonly property var fields: controller ? controller.fields : ({})
    readonly property var errors: controller ? controller.errors : ({})

    objectName: "addContactScreen"
    background: PageGradient {}

    header: LoansPageBar {
        title: screen.controller && screen.controller.editing
               ? Texts.tr("edit_contact_title", Texts.language)
               : Texts.tr("add_contact_title", Texts.language)
        onBack: screen.controller.back()

        BusyIndicator {
            objectName: "contactSaving"
            visible: screen.controller !== null && screen.controller.saving
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            padding: 0
        }
        Button {
            objectName: "saveContactButton"
            visible: screen.controller !== null && !screen.controller.saving
            Accessible.name: screen.controller && screen.controller.editing
                             ? Texts.tr("update_contact", Texts.language)
                             : Texts.tr("save_contact", Texts.language)
            flat: true
            onClicked: screen.controller.save()
            contentItem: Label {
                text: screen.controller && screen.controller.editing
                      ? Texts.tr("update_contact", Texts.language)
                      : Texts.tr("save_contact", Texts.language)
                textFormat: Text.PlainText
                // Level with the bar's title, not at the top of the button.
                verticalAlignment: Text.AlignVCenter
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.controller !== null

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 640)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 8 }

            LoansCard {
                Layout.fillWidth: true
                implicitHeight: identity.implicitHeight + 40
                ColumnLayout {
                    id: identity
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                    spacing: 14
                    ContactFormField {
                        objectName: "contactNameField"
                        Layout.fillWidth: true
                        caption: Texts.tr("contact_name_label", Texts.language)
                        iconName: "badge"
                        text: screen.fields.name ?? ""
                        error: screen.errors.name ?? ""
                        onEdited: value => screen.controller.setField("name", value)
                    }
                    ContactFormField {
                        objectName: "contactFirstNameField"
                        Layout.fillWidth: true
                        visible: screen.controller !== null && screen.controller.showFirstName
                        caption: Texts.tr("contact_first_name_label", Texts.language)
                        placeholderText: Texts.tr("contact_first_name_hint", Texts.language)
                        iconName: "person_outline"
                        text: screen.fields.first_name ?? ""
                        onEdited: value => screen.controller.setField("first_name", value)
                    }
                    ContactFormField {
                        objectName: "contactEmailField"
                        Layout.fillWidth: true
                        caption: Texts.tr("contact_email_label", Texts.language)
                        iconName: "alternate_email"
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        text: screen.fields.email ?? ""
                        error: screen.errors.email ?? ""
                        onEdited: value => screen.controller.setField("email", value)
                    }
                    ContactFormField {
                        objectName: "contactPhoneField"
                        Layout.fillWidth: true
                        caption: Texts.tr("contact_phone_label", Texts.language)
                        iconName: "phone"
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        text: screen.fields.phone ?? ""
                        onEdited: value => screen.controller.setField("phone", value)
                    }
                }
            }

            LoansCard {
                Layout.fillWidth: true
                implicitHeight: address.implicitHeight + 40
                ColumnLayout {
                    id: address
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                    spacing: 14
                    ContactFormField {
                        objectName: "contactStreetField"
                        Layout.fillWidth: true
                        caption: Texts.tr("street_address_label", Texts.language)
                        iconName: "home"
                        text: screen.fields.street_address ?? ""
                        onEdited: value => screen.controller.setField("street_address", value)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ContactFormField {
                            objectName: "contactPostalCodeField"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            caption: Texts.tr("postal_code_label", Texts.language)
                            text: screen.fields.postal_code ?? ""
                            onEdited: value => screen.controller.setField("postal_code", value)
                        }
                        ContactFormField {
                            objectName: "contactCityField"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            caption: Texts.tr("city_label", Texts.language)
                            text: screen.fields.city ?? ""
                            onEdited: value => screen.controller.setField("city", value)
                        }
                    }
                    ContactFormField {
                        objectName: "contactCountryField"
                        Layout.fillWidth: true
                        caption: Texts.tr("country_label", Texts.language)
                        iconName: "public"
                        text: screen.fields.country ?? ""
                        onEdited: value => screen.controller.setField("country", value)
                    }
                    ContactFormField {
                        objectName: "contactNotesField"
                        Layout.fillWidth: true
                        caption: Texts.tr("contact_notes_label", Texts.language)
                        iconName: "notes"
                        multiline: true
                        lines: 3
                        text: screen.fields.notes ?? ""
                        onEdited: value => screen.controller.setField("notes", value)
                    }
                }
            }

            Item { Layout.preferredHeight: 24 }
        }
    }
}
