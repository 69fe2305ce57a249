import QtQuick
import Tavlo

// The application frame: the one navigator on the design canvas, its first page the phase switch.
// Language changes re-evaluate every text in place, so pages keep their state.
Item {
    id: app
    objectName: "tavApp"

    // Whether start-up found a TV device (never on this platform).
    property bool tv: false
    readonly property Navigator navigator: host.navigator
    readonly property TavCanvas canvas: host.canvas

    NavigatorHost {
        id: host
        anchors.fill: parent
        initialPage: Component { TavRoot {} }
    }
}
