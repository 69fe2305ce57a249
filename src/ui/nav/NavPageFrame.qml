import QtQuick
import Tavlo

// The surface of a page route: opaque (colour and pointer), the page over it and, for pointer users, the
// back button. Fades in and out with a linear opacity; while leaving it takes no input.
FocusScope {
    id: frame

    required property NavRoute route
    // 0 hidden, 1 shown; the opacity follows it linearly.
    property real progress: 1

    anchors.fill: parent
    visible: !route.offstage
    enabled: !route.leaving
    opacity: progress

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }
    // Pointer input never reaches the pages below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
    Item {
        id: box
        anchors.fill: parent
    }
    TouchBack {
        visible: frame.route.touchBack && shown
        navigator: frame.route.navigator
    }

    NumberAnimation {
        id: fade
        target: frame
        property: "progress"
        easing.type: Easing.Linear
        onFinished: frame._settled()
    }

    function _settled() {
        if (route.leaving)
            route.release()
        else
            route.markEntered()
    }
    function _run(to, ms) {
        fade.stop()
        if (ms <= 0 || progress === to) {
            progress = to
            _settled()
            return
        }
        fade.from = progress
        fade.to = to
        // A page popped while still coming in goes back from where it is.
        fade.duration = ms * Math.abs(to - progress)
        fade.start()
    }

    Component.onCompleted: {
        route.frame = frame
        const page = route.build(box)
        if (page)
            page.anchors.fill = box
        if (route.fade) {
            progress = 0
            _run(1, Nav.pageInMs)
        } else {
            route.markEntered()
        }
    }
    Connections {
        target: frame.route
        function onLeavingChanged() {
            if (frame.route.leaving && frame.route.fadeOut)
                frame._run(0, Nav.pageOutMs)
        }
    }
}
