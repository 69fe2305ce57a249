import QtQuick
import Tavlo

// A panel's title.
TavText {
    width: parent ? parent.width : implicitWidth
    wrapMode: Text.Wrap
    style: C.t(40, { w: 800, height: 1.0, spacing: -0.01 })
}
