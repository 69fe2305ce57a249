import QtQuick
import Tavlo

// The player's progress bar: Left and Right step the position by 10 s; a tap or a drag scrubs.
Focusable {
    id: root
    property real fraction: 0
    signal nudge(int seconds)
    signal scrub(real fraction)
    signal scrubEnd()

    height: 36
    revealOnFocus: false
    actionable: false

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            root.nudge(event.key === Qt.Key_Left ? -10 : 10)
            event.accepted = true
        }
    }

    function _at(x) { return width > 0 ? x / width : 0 }

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 8
        radius: 4
        color: C.w(0.28)
        Rectangle {
            objectName: "fill"
            width: Math.max(0, Math.min(1, root.fraction)) * track.width
            height: parent.height
            radius: 4
            color: C.accent
        }
    }
    Rectangle {
        objectName: "knob"
        readonly property real d: root.highlighted ? 36 : 28
        width: d
        height: d
        radius: d / 2
        x: Math.max(0, Math.min(1, root.fraction)) * root.width - d / 2
        anchors.verticalCenter: parent.verticalCenter
        color: C.white
        border.width: root.highlighted ? 4 : 0
        border.color: C.accent
    }
    MouseArea {
        anchors.fill: parent
        anchors.topMargin: -16
        anchors.bottomMargin: -16
        preventStealing: true
        property bool dragged: false
        onPressed: (m) => { dragged = false; root.forceActiveFocus(Qt.MouseFocusReason) }
        onPositionChanged: (m) => { dragged = true; root.scrub(root._at(m.x)) }
        onReleased: (m) => { root.scrub(root._at(m.x)); root.scrubEnd() }
    }
}
