import QtQuick
import Tavlo

// The on-screen back button of a page, for pointer users: shown only while remote-control mode is off on
// a device that is not a TV. A tap is the same polite pop as the Back key's.
Item {
    id: back

    property Navigator navigator
    readonly property bool shown: !TvKeys.modoControle && !TavEnv.tvDevice
    // At least 48 window points and at least 72 design units.
    readonly property real windowScale: TavEnv.scaleFor(Window.width, Window.height)

    objectName: "touch-back"
    z: 1
    width: Math.max(48 / windowScale, 72)
    height: width

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: if (back.navigator) back.navigator.maybePop()
    }

    Rectangle {
        x: 10
        y: 10
        width: 52
        height: 52
        radius: 26
        color: C.b(0.7)
        border.color: C.w(0.12)
        border.width: 2

        // The chevron, turned to point left.
        TavIcon {
            anchors.centerIn: parent
            name: "chevron"
            size: 26
            color: C.white
            rotation: 180
        }
    }
}
