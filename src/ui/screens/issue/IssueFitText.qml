import QtQuick
import Tavlo

// A large one-line value scaled down as a whole (never up) to fit its width.
Item {
    id: fit
    property string text
    property real size: 60
    implicitHeight: label.implicitHeight * label.scale

    TavText {
        id: label
        objectName: "value"
        text: fit.text
        wrapMode: Text.NoWrap
        transformOrigin: Item.TopLeft
        scale: implicitWidth > 0 ? Math.min(1, fit.width / implicitWidth) : 1
        style: C.t(fit.size, { w: 800, tabular: true })
    }
}
