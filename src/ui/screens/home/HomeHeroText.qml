import QtQuick
import Tavlo

// The hero's words: the title, the meta line, the plot (not when small) and the progress with the time
// left.
Column {
    id: root

    property var hero
    property bool small: false

    readonly property real titleSize: small ? 72 : 96

    TavText {
        objectName: "heroTitle"
        width: root.width
        text: root.hero ? root.hero.title : ""
        wrapMode: Text.WordWrap
        maximumLineCount: root.small ? 2 : 4
        elide: Text.ElideRight
        verticalAlignment: Text.AlignTop
        style: C.t(root.titleSize, { w: 800, height: 1.02, spacing: -0.025 })
    }
    Item {
        width: 1
        height: root.small ? 18 : 28
    }
    MetaLine {
        objectName: "heroMeta"
        width: Math.min(implicitWidth, root.width)
        parts: root.hero ? root.hero.meta : []
        rating: root.hero ? root.hero.rating : ""
        size: 24
        colour: C.secondary
    }
    Item {
        visible: plot.visible
        width: 1
        height: 24
    }
    TavText {
        id: plot
        objectName: "heroPlot"
        visible: !root.small && text.length > 0
        width: Math.min(780, root.width)
        text: root.hero ? root.hero.plot : ""
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        verticalAlignment: Text.AlignTop
        style: C.t(26, { w: 500, height: 1.45, color: C.secondary })
    }
    Item {
        visible: progressLine.visible
        width: 1
        height: root.small ? 20 : 32
    }
    Row {
        id: progressLine
        objectName: "heroProgress"
        visible: root.hero ? root.hero.hasProgress : false
        spacing: 20
        V2Bar {
            width: 360
            height: 6
            value: root.hero ? root.hero.progress : 0
            anchors.verticalCenter: parent.verticalCenter
        }
        TavText {
            objectName: "heroLeft"
            text: root.hero ? root.hero.progressText : ""
            style: C.t(22, { color: C.secondary })
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
