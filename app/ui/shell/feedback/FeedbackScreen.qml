import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The feedback form: the beta notice, bug or feature, title, description and the third field,
// what is collected automatically, then send, copy and share.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property FeedbackController controller:
        page ? page.controller as FeedbackController : null

    objectName: "feedbackScreen"
    background: PageGradient {}

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.controller !== null

        ColumnLayout {
            id: form
            width: Math.min(scroll.availableWidth - 32, 640)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 4 }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: notice.implicitHeight + 24
                radius: 12
                color: Qt.rgba(0.96, 0.62, 0.04, 0.12)
                border.color: Qt.rgba(0.96, 0.62, 0.04, 0.45)
                RowLayout {
                    id: notice
                    anchors { fill: parent; margins: 12 }
                    spacing: 10
                    MaterialIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "science"
                        size: 22
                        color: "#D97706"
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("feedback_beta_notice", Texts.language)
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurface
                        wrapMode: Text.WordWrap
                    }
                }
            }

            TwoWaySelector {
                objectName: "feedbackTypeSelector"
                Layout.fillWidth: true
                firstText: Texts.tr("feedback_type_bug", Texts.language)
                secondText: Texts.tr("feedback_type_feature", Texts.language)
                firstSelected: screen.controller ? screen.controller.isBug : true
                onToggled: first => screen.controller.isBug = first
            }

            FeedbackField {
                objectName: "feedbackTitleField"
                Layout.fillWidth: true
                iconName: "title"
                label: Texts.tr("feedback_title_label", Texts.language)
                hint: Texts.tr("feedback_title_hint", Texts.language)
                text: screen.controller ? screen.controller.title : ""
                error: screen.controller ? screen.controller.titleError : ""
                onEdited: value => screen.controller.title = value
            }
            FeedbackField {
                objectName: "feedbackDescriptionField"
                Layout.fillWidth: true
                iconName: "notes"
                lines: 4
                label: Texts.tr("feedback_description_label", Texts.language)
                hint: Texts.tr("feedback_description_hint", Texts.language)
                text: screen.controller ? screen.controller.description : ""
                error: screen.controller ? screen.controller.descriptionError : ""
                onEdited: value => screen.controller.description = value
            }
            FeedbackField {
                objectName: "feedbackDetailsField"
                readonly property bool bug: screen.controller ? screen.controller.isBug : true
                Layout.fillWidth: true
                lines: 3
                iconName: bug ? "format_list_numbered" : "tips_and_updates"
                label: bug ? Texts.tr("feedback_steps_label", Texts.language)
                           : Texts.tr("feedback_solution_label", Texts.language)
                hint: bug ? Texts.tr("feedback_steps_hint", Texts.language)
                          : Texts.tr("feedback_solution_hint", Texts.language)
                text: screen.controller ? screen.controller.details : ""
                onEdited: value => screen.controller.details = value
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: collected.implicitHeight + 24
                radius: 12
                color: Theme.fade(Theme.onSurface, 0.04)
                border.color: Theme.fade(Theme.onSurface, 0.08)
                ColumnLayout {
                    id: collected
                    anchors { fill: parent; margins: 12 }
                    spacing: 4
                    RowLayout {
                        spacing: 6
                        MaterialIcon { name: "info_outline"; size: 18; color: Theme.onSurfaceVariant }
                        PlainLabel {
                            text: Texts.tr("feedback_auto_collected", Texts.language)
                            font: Theme.text.labelLarge.font
                            color: Theme.onSurfaceVariant
                        }
                    }
                    PlainLabel {
                        objectName: "feedbackVersionLine"
                        text: "• " + Texts.labelled(Texts.tr("feedback_app_label", Texts.language),
                                                    "v" + (screen.controller ? screen.controller.appVersion : ""),
                                                    Texts.language)
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                    }
                    PlainLabel {
                        // A long system name wraps in a narrow window.
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: "• " + Texts.labelled(Texts.tr("feedback_os_label", Texts.language),
                                                    screen.controller ? screen.controller.osName : "",
                                                    Texts.language)
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            ThemedButton {
                id: sendButton
                objectName: "feedbackSendButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                readonly property bool busy: screen.controller ? screen.controller.sending : false
                enabled: !busy
                iconName: busy ? "" : "send"
                text: Texts.tr("feedback_submit", Texts.language)
                onClicked: screen.controller.submit()
                BusyIndicator {
                    objectName: "feedbackSending"
                    visible: sendButton.busy
                    running: visible
                    width: 24
                    height: 24
                    anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 16 }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ThemedButton {
                    objectName: "feedbackCopyButton"
                    Layout.fillWidth: true
                    kind: "outlined"
                    iconName: "content_copy"
                    text: Texts.tr("feedback_copy", Texts.language)
                    onClicked: screen.controller.copyToClipboard()
                }
                ThemedButton {
                    objectName: "feedbackShareButton"
                    Layout.fillWidth: true
                    kind: "outlined"
                    iconName: "share"
                    text: Texts.tr("feedback_share", Texts.language)
                    onClicked: screen.controller.share()
                }
            }
            Item { Layout.preferredHeight: 24 }
        }
    }
}
