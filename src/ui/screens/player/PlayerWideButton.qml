import QtQuick
import Tavlo

// The wide buttons of the resume question.
Focusable {
    id: root
    property string label
    property string icon
    property var action: null

    readonly property color ambientColor: highlighted ? C.bg : C.white
    height: 80
    width: row.implicitWidth + 64
    onTapped: if (typeof action === "function") action()  // qmllint disable type

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 40
        color: root.highlighted ? C.white : C.w(0.12)
        Behavior on color { ColorAnimation { duration: 120 } }
        KitShadow {
            radius: box.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 18
        TavIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 30
            color: root.ambientColor
        }
        TavText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            style: C.t(26, { w: 700, color: root.ambientColor })
        }
    }
}
