import QtQuick
import Tavlo

// One key of the PIN pad: a digit, or an icon key (erase).
Focusable {
    id: root

    property string label
    property string icon

    revealOnFocus: false
    width: 120
    height: 72

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 16
        color: root.highlighted ? C.white : C.w(0.10)
        Behavior on color { ColorAnimation { duration: 100 } }

        KitShadow {
            radius: face.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 100 } }
        }
    }
    TavText {
        anchors.centerIn: parent
        visible: root.label.length > 0
        text: root.label
        style: C.t(30, { w: 800, tabular: true, height: 1.0, color: root.highlighted ? C.bg : C.white })
    }
    TavIcon {
        anchors.centerIn: parent
        visible: root.icon.length > 0
        name: root.icon
        size: 30
        color: root.highlighted ? C.bg : C.white
    }
}
