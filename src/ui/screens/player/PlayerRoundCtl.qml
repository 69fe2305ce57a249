import QtQuick
import Tavlo

// A round transport button of the player's controls.
Focusable {
    id: root
    property string icon
    property bool primary: false
    property var action: null

    readonly property color ambientColor: highlighted ? C.bg : C.white
    width: primary ? 96 : 76
    height: width
    revealOnFocus: false
    onTapped: if (typeof action === "function") action()  // qmllint disable type

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: root.highlighted ? C.white : C.w(0.14)
        Behavior on color { ColorAnimation { duration: 120 } }
        KitShadow {
            radius: disc.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: C.w(0.9)
        visible: root.highlighted
    }
    TavIcon {
        anchors.centerIn: parent
        name: root.icon
        size: root.primary ? 40 : 34
        color: root.ambientColor
    }
}
