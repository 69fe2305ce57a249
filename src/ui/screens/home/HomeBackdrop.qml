import QtQuick
import Tavlo

// The focused title's picture at the top right, cross-faded when it changes, under three shades that fade
// it into the page: from the left, from below, and a band along the top edge.
Item {
    id: root
    property string address

    FillSwitcher {
        objectName: "backdropPicture"
        anchors.fill: parent
        visible: root.address.length > 0
        key: root.address
        duration: 260
        fit: "cover"
        decodeWidth: 1280
        delegate: Component {
            NetImage {
                required property string key
                address: key
                fit: "cover"
                decodeWidth: 1280
                initials: ""
                color: C.w(0)
            }
        }
    }

    // From the left: opaque over its first quarter, clear at the right edge; wider than the picture.
    Rectangle {
        anchors.right: parent.right
        width: root.width / 0.75
        height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: C.b(1) }
            GradientStop { position: 0.25; color: C.b(1) }
            GradientStop { position: 1; color: C.b(0) }
        }
    }
    // From below, across the whole page.
    Rectangle {
        anchors.right: parent.right
        y: root.height * 0.57
        width: root.parent ? root.parent.width : root.width
        height: root.height * 0.43 + 2
        gradient: Gradient {
            GradientStop { position: 0; color: C.b(0) }
            GradientStop { position: 1; color: C.b(1) }
        }
    }
    // Along the top edge, under the top bar.
    Rectangle {
        anchors.right: parent.right
        width: root.parent ? root.parent.width : root.width
        height: 220
        gradient: Gradient {
            GradientStop { position: 0; color: C.b(0.85) }
            GradientStop { position: 1; color: C.b(0) }
        }
    }
}
