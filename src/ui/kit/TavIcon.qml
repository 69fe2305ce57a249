import QtQuick
import Tavlo

// A named stroke icon of 24 × 24 drawn at `size`. Colour: the given one, else the ambient colour of the
// control around it (its `ambientColor`), else white. "heart-fill" and "star" keep their own colours; an
// unknown name draws nothing but keeps its place.
Item {
    id: root
    property string name
    property real size: 24
    property var color: undefined

    readonly property color iconColor: color !== undefined ? color : _ambient
    readonly property color _ambient: {
        for (let p = parent; p; p = p.parent) {
            if (p.ambientColor !== undefined)
                return p.ambientColor
        }
        return C.white
    }

    implicitWidth: size
    implicitHeight: size

    IconGlyph {
        anchors.fill: parent
        name: root.name
        color: root.iconColor
        pixelRatio: TavEnv.pixelRatio
    }
}
