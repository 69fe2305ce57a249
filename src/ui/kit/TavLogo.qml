import QtQuick
import Tavlo

// The logo: the square mark alone, or the horizontal wordmark (751 : 212), at the given height.
Item {
    id: root
    property bool iconOnly: false

    implicitHeight: 52
    implicitWidth: iconOnly ? height : 751 * height / 212

    Image {
        anchors.fill: parent
        source: root.iconOnly ? "qrc:/assets/images/tavlo-icone.svg" : "qrc:/assets/images/tavlo-horizontal.svg"
        // Qt Quick applies the window's own pixel ratio to a given source size; the canvas scale is ours.
        sourceSize.width: Math.ceil(width * TavEnv.scale)
        sourceSize.height: Math.ceil(height * TavEnv.scale)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
