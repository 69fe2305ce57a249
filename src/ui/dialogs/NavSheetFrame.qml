import QtQuick
import Tavlo

// A sheet: the canvas dimmed, a full-height panel at the right edge that slides in from 15 % of its width
// along an ease-out curve while fading in; closing runs the same curve backwards.
FocusScope {
    id: frame

    required property NavRoute route
    // Linear in time; the slide eases it.
    property real progress: 0
    readonly property real eased: 1 - Math.pow(1 - progress, 3)

    anchors.fill: parent
    enabled: !route.leaving

    Rectangle {
        objectName: "barrier"
        anchors.fill: parent
        color: C.b(0.6)
        opacity: frame.progress
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
            onClicked: frame.route.close()
        }
    }

    Item {
        id: panel
        objectName: "sheet"
        width: 660
        height: parent.height
        x: parent.width - width + (1 - frame.eased) * 0.15 * width
        opacity: frame.progress

        NavShadow {
            anchors.fill: parent
            offsetX: -8
            blur: 24
            color: C.shadow
        }
        Rectangle {
            anchors.fill: parent
            color: C.surface
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        FocusScope {
            id: bodyScope
            objectName: "sheetBody"
            x: 64
            y: 80
            width: parent.width - 128
            height: parent.height - 144
            focus: true
        }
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
        fade.duration = ms * Math.abs(to - progress)
        fade.start()
    }

    Component.onCompleted: {
        route.frame = frame
        const made = route.build(bodyScope)
        if (made) {
            made.width = Qt.binding(() => bodyScope.width)
            if (made.height <= 0)
                made.height = Qt.binding(() => bodyScope.height)
        }
        _run(1, Nav.sheetMs)
    }
    Connections {
        target: frame.route
        function onLeavingChanged() {
            if (frame.route.leaving)
                frame._run(0, Nav.sheetMs)
        }
    }
}
