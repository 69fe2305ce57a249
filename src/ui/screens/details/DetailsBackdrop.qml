import QtQuick
import Tavlo

// The title's picture, darkened into the page by a shade from the left and one from `fadeFrom` of its
// height to the bottom. With a cross-fade time, a new address fades over the old one (the poster into the
// backdrop once the details arrive); with 0 it replaces it at once.
Item {
    id: root
    property string address
    property int fadeMs: 300
    // Where the shade from below starts, as a share of the height.
    property real fadeFrom: 0.59

    FillSwitcher {
        objectName: "detailsPicture"
        anchors.fill: parent
        visible: root.address.length > 0
        key: root.address
        duration: root.fadeMs
        fit: "cover"
        decodeWidth: 1600
        delegate: Component {
            NetImage {
                required property string key
                address: key
                fit: "cover"
                decodeWidth: 1600
                initials: ""
                color: C.w(0)
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: C.b(0.96) }
            GradientStop { position: 0.45; color: C.b(0.7) }
            GradientStop { position: 1; color: C.b(0.05) }
        }
    }
    Rectangle {
        y: root.height * root.fadeFrom
        width: root.width
        height: root.height - y + 1
        gradient: Gradient {
            GradientStop { position: 0; color: C.b(0) }
            GradientStop { position: 1; color: C.b(1) }
        }
    }
}
