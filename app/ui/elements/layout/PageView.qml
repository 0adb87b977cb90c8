import QtQuick

// Full-width pages side by side. The owner holds the shown page in `page`: a change slides the
// pages there over `duration` on an ease-in-out curve. A swipe or an arrow key asks for another
// page with `pageRequested`; a request the owner does not take slides back. Delegates take the
// view's width (`ListView.view.width`).
ListView {
    id: view

    property int page: 0
    property int duration: 400

    signal pageRequested(int index)

    function offsetOf(index) {
        return originX + index * width
    }
    function slideTo(index) {
        slide.stop()
        slide.to = offsetOf(index)
        slide.start()
    }
    function request(index) {
        if (index >= 0 && index < count && index !== page)
            pageRequested(index)
    }

    orientation: ListView.Horizontal
    snapMode: ListView.SnapOneItem
    boundsBehavior: Flickable.StopAtBounds
    flickDeceleration: 4000
    clip: true
    focus: true
    keyNavigationEnabled: false
    highlightFollowsCurrentItem: false

    onPageChanged: slideTo(page)
    onWidthChanged: {
        slide.stop()
        contentX = offsetOf(page)
    }
    onMovementEnded: {
        const settled = Math.round((contentX - originX) / Math.max(width, 1))
        if (settled !== page)
            request(settled)
        // Settle exactly on the page the owner keeps (a new one arrives through onPageChanged).
        if (!slide.running)
            slideTo(page)
    }
    Keys.onLeftPressed: request(page - 1)
    Keys.onRightPressed: request(page + 1)

    NumberAnimation {
        id: slide
        target: view
        property: "contentX"
        duration: view.duration
        // The usual ease-in-out: slow start, slow end.
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }
}
