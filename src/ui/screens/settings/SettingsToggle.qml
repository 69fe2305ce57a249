import QtQuick
import Tavlo

// A switch row: the label, "On" or "Off", and the track with its knob.
Focusable {
    id: root

    property string label
    property bool on: false

    readonly property color textColor: highlighted ? C.bg : C.white
    readonly property color ambientColor: textColor

    implicitHeight: 72
    height: 72

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 18
        color: root.highlighted ? C.white : C.w(0.06)
        Behavior on color { ColorAnimation { duration: 120 } }
        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        TavText {
            objectName: "label"
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.right: stateText.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
            style: C.t(26, { w: 700, color: root.textColor })
        }
        TavText {
            id: stateText
            objectName: "state"
            anchors.right: track.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.tr(root.on ? "on" : "off")
            style: C.t(24, { w: 700, color: root.textColor })
        }
        Rectangle {
            id: track
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 36
            radius: 18
            color: root.on ? C.accent : C.radioRing
            Behavior on color { ColorAnimation { duration: 140 } }
            Rectangle {
                width: 28
                height: 28
                radius: 14
                y: 4
                x: root.on ? track.width - width - 4 : 4
                color: C.white
                Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            }
        }
    }
}
