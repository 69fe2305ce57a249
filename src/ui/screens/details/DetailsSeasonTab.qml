import QtQuick
import Tavlo

// A season tab: a white pill with dark text and a dark bar while highlighted; white bold text and a white
// bar while selected; grey text otherwise.
Focusable {
    id: root
    property string label
    property bool selected: false

    implicitWidth: text.implicitWidth + 56
    implicitHeight: 64
    revealAlignment: 0
    revealOnlyIfHidden: false

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.highlighted ? C.white : C.w(0)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    TavText {
        id: text
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -3
        text: root.label
        style: C.t(26, { w: root.highlighted || root.selected ? 800 : 600,
                         color: root.highlighted ? C.bg : root.selected ? C.white : C.muted })
    }
    Rectangle {
        objectName: "tabBar"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - 14
        width: 40
        height: 4
        radius: 2
        visible: root.highlighted || root.selected
        color: root.highlighted ? C.bg : C.white
    }
}
