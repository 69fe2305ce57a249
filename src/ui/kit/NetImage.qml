import QtQuick
import Tavlo

// A network picture over its initials. Only addresses that begin with "http" are fetched; the initials
// show until the first frame and after a failure. A picture already in the cache shows at once.
// decodeWidth is in pixels (0: the drawn width at the window's pixel ratio).
Rectangle {
    id: root
    property string address
    property string initials
    property string fit: "cover"
    property int decodeWidth: 0
    property real initialsSize: 32
    readonly property bool ready: picture.ready

    color: C.placeholder
    implicitWidth: 200
    implicitHeight: 300

    TavText {
        anchors.fill: parent
        anchors.margins: 4
        visible: !picture.ready
        text: root.initials
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        style: C.t(root.initialsSize, { w: 800, height: 1.2 })
    }
    NetPicture {
        id: picture
        anchors.fill: parent
        source: root.address.startsWith("http") ? root.address : ""
        decodeWidth: root.decodeWidth
        pixelRatio: TavEnv.pixelRatio
        fit: root.fit
    }
}
