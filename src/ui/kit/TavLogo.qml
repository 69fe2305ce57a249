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
        sourceSize: Qt.size(Math.ceil(width * TavEnv.pixelRatio), Math.ceil(height * TavEnv.pixelRatio))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
