pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The onboarding tour: a header with back, the slide counter and skip; the slides in a page view;
// the dots, the main button (next, or finish on the last slide) and the swipe hint.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property OnboardingTourController controller:
        page ? page.controller as OnboardingTourController : null
    property real iconScale: 0
    property real iconRotation: -0.1

    objectName: "onboardingTourScreen"
    focus: true

    background: TourBackground {
        from: screen.controller ? screen.controller.gradientStart : "transparent"
        to: screen.controller ? screen.controller.gradientEnd : "transparent"
    }

    ParallelAnimation {
        id: iconAnimation
        NumberAnimation {
            target: screen; property: "iconScale"; from: 0; to: 1; duration: 800
            easing.type: Easing.OutElastic; easing.amplitude: 1; easing.period: 0.4
        }
        NumberAnimation {
            target: screen; property: "iconRotation"; from: -0.1; to: 0; duration: 800
            easing.type: Easing.OutCubic
        }
    }
    Component.onCompleted: iconAnimation.restart()
    Connections {
        target: screen.controller
        function onCurrentIndexChanged() { iconAnimation.restart() }
    }

    ColumnLayout {
        anchors { fill: parent; topMargin: 8; bottomMargin: 24 }
        spacing: 0
        visible: screen.controller !== null

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 8

            ToolButton {
                objectName: "onboardingBackButton"
                enabled: screen.controller && !screen.controller.isFirst
                opacity: enabled ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: screen.controller.previous()
            }
            Item { Layout.fillWidth: true }
            PlainLabel {
                objectName: "onboardingCounter"
                text: screen.controller ? screen.controller.counterText : ""
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                font.bold: true
                color: "white"
                // The tour's header, footer and hint are white on the slide's gradient.
                property bool colorsByDesign: true
                leftPadding: 14
                rightPadding: 14
                topPadding: 6
                bottomPadding: 6
                background: Rectangle { radius: height / 2; color: Qt.rgba(1, 1, 1, 0.2) }
            }
            Item { Layout.fillWidth: true }
            Button {
                id: skipButton
                objectName: "onboardingSkipButton"
                flat: true
                text: Texts.tr("onboarding_skip", Texts.language)
                contentItem: PlainLabel {
                    text: skipButton.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 15 * Theme.textScale
                    font.weight: Font.DemiBold
                    color: "white"
                    property bool colorsByDesign: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: height / 2
                    color: skipButton.down ? Qt.rgba(1, 1, 1, 0.25)
                         : skipButton.hovered ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
                }
                onClicked: screen.controller.finish()
            }
        }

        PageView {
            id: pages
            objectName: "onboardingPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: screen.controller ? screen.controller.slides : []
            page: screen.controller ? screen.controller.currentIndex : 0
            onPageRequested: index => screen.controller.pageChanged(index)
            delegate: TourSlidePage {
                iconScale: screen.iconScale
                iconRotation: screen.iconRotation
            }
        }

        PageDots {
            objectName: "onboardingDots"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            count: screen.controller ? screen.controller.totalPages : 0
            current: screen.controller ? screen.controller.currentIndex : 0
            activeColor: "white"
            inactiveColor: Qt.rgba(1, 1, 1, 0.4)
            onDotClicked: index => screen.controller.goToPage(index)
        }

        Button {
            id: nextButton
            objectName: "onboardingNextButton"
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 24
            Layout.preferredHeight: 56
            readonly property bool last: screen.controller ? screen.controller.isLast : false
            readonly property color ink: screen.controller ? screen.controller.gradientStart : "black"
            text: Texts.tr(last ? "onboarding_finish" : "onboarding_next", Texts.language)
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    PlainLabel {
                        objectName: "buttonText"
                        text: nextButton.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 18 * Theme.textScale
                        font.bold: true
                        color: nextButton.ink
                        // The slide's first gradient colour on white.
                        property bool colorsByDesign: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    MaterialIcon {
                        objectName: "nextArrow"
                        visible: !nextButton.last
                        name: "arrow_forward"
                        size: 22
                        color: nextButton.ink
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            background: Rectangle {
                radius: 16
                color: nextButton.down ? Qt.rgba(1, 1, 1, 0.85) : "white"
            }
            onClicked: screen.controller.next()
        }

        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: Texts.tr("onboarding_swipe_hint", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            color: Qt.rgba(1, 1, 1, 0.6)
            property bool colorsByDesign: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
    Keys.forwardTo: [pages]
}
