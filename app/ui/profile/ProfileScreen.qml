import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The library's own page: avatar, name, the invitation, view and follower chips, then the
// sections the user arranges (summary cards, progress card, yearly goal).
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property ProfileController controller:
        page ? page.controller as ProfileController : null
    readonly property bool ready: controller !== null

    objectName: "profileScreen"
    background: PageGradient {}

    BusyIndicator {
        objectName: "profileLoading"
        anchors.centerIn: parent
        running: visible
        visible: !screen.ready || screen.controller.loading
    }

    PlainLabel {
        objectName: "profileError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: screen.ready && !screen.controller.loading && screen.controller.errorText.length > 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: screen.ready ? Texts.labelled(Texts.tr("error", Texts.language), screen.controller.errorText,
                                            Texts.language) : ""
        font: Theme.text.bodyLarge.font
        color: Theme.error
    }

    PlainLabel {
        objectName: "profileNoData"
        anchors.centerIn: parent
        visible: screen.ready && !screen.controller.loading && screen.controller.errorText.length === 0
                 && !screen.controller.hasStatus
        text: Texts.tr("no_data", Texts.language)
        font: Theme.text.bodyLarge.font
        color: Theme.onSurfaceVariant
    }

    PullToRefresh {
        id: body
        objectName: "profileBody"
        anchors.fill: parent
        visible: screen.ready && !screen.controller.loading && screen.controller.errorText.length === 0
                 && screen.controller.hasStatus
        onRefreshRequested: screen.controller.refresh()

        ColumnLayout {
            id: column
            readonly property bool wide: body.width > 600
            x: (body.width - width) / 2
            width: wide ? Math.min(body.width - 64, 900) : body.width - 32
            spacing: 0

            ProfileAvatar {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                avatar: screen.ready ? screen.controller.avatar : ({})
                onEditRequested: avatarSheet.openEditor()
            }

            AbstractButton {
                id: nameButton
                objectName: "profileName"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                Layout.topMargin: 14
                Accessible.name: Texts.tr("edit_library_name", Texts.language)
                contentItem: RowLayout {
                    spacing: 8
                    // A long name (the default one in some languages) is set smaller, down to
                    // 16 px, rather than losing its tag.
                    PlainLabel {
                        objectName: "profileNameText"
                        Layout.maximumWidth: column.width - 40
                        text: screen.ready ? screen.controller.libraryName : ""
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 16
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 24
                        font.weight: Font.Bold
                        color: Theme.onSurface
                    }
                    MaterialIcon { name: "edit"; size: 18; color: Theme.onSurfaceVariant }
                }
                onClicked: renameDialog.openWith(screen.controller.libraryName)
            }

            ThemedButton {
                objectName: "profileShareInvite"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                kind: "text"
                iconName: "share"
                text: Texts.tr("profile_share_invite", Texts.language)
                onClicked: screen.controller.shareInvite()
            }

            Flow {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                spacing: 8
                readonly property var views: screen.ready ? screen.controller.viewChip : ({})
                ProfileChip {
                    objectName: "profileViews"
                    visible: parent.views.shown === true && (parent.views.text || "").length > 0
                    iconName: "visibility"
                    text: parent.views.text || ""
                    accessibleName: parent.views.accessible || ""
                    tooltip: parent.views.tooltip || ""
                }
                Item {
                    // With no view counted yet the chip leaves a small gap.
                    visible: parent.views.shown === true && !(parent.views.text || "").length
                    width: 1
                    height: 8
                }
                ProfileChip {
                    objectName: "profileFollowers"
                    visible: text.length > 0
                    iconName: "group"
                    text: screen.ready ? screen.controller.followerChip : ""
                    accessibleName: text
                }
            }

            ReorderableSections {
                id: sections
                Layout.fillWidth: true
                Layout.topMargin: 8
                layout: screen.controller.sectionLayout
                sections: screen.ready ? screen.controller.sections : []
                editRows: screen.ready ? screen.controller.sectionEditRows : []
                body: Component {
                    Loader {
                        property string sectionId
                        width: sections.width
                        sourceComponent: sectionId === "stats_summary" ? statsBody
                                         : sectionId === "gamification" ? gamificationBody
                                         : sectionId === "reading_goals" ? goalBody
                                         : sectionId === "network_leaderboard" ? leaderboardBody
                                         : null
                    }
                }
            }

            Item { Layout.preferredHeight: 100 }
        }
    }

    Component {
        id: statsBody
        ProfileStatCards { controller: screen.controller }
    }
    Component {
        id: gamificationBody
        GamificationSummaryCard { controller: screen.controller.gamificationCard }
    }
    Component {
        id: leaderboardBody
        NetworkLeaderboardCard { controller: screen.controller.leaderboardCard }
    }
    Component {
        id: goalBody
        ProfileGoalCard {
            goal: screen.controller.goal
            onEditRequested: goalDialog.openWith(screen.controller.goalDialogStart())
        }
    }

    AppDialog {
        id: renameDialog
        objectName: "renameLibraryDialog"
        function openWith(name) {
            fieldText = name
            open()
        }
        kind: "form"
        title: Texts.tr("edit_library_name", Texts.language)
        fieldHint: Texts.tr("library_name", Texts.language)
        confirmText: Texts.tr("save", Texts.language)
        onFinished: value => {
            if (value !== undefined)
                screen.controller.rename(value)
        }
    }

    ProfileGoalDialog {
        id: goalDialog
        onSaved: (chosen, moved) => screen.controller.saveGoal(chosen, moved)
    }

    ProfileAvatarSheet {
        id: avatarSheet
        controller: screen.controller
    }
}
