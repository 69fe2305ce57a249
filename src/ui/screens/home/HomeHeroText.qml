import QtQuick
import Tavlo

// The hero's words: the title, the meta line, the plot (not when small) and the progress with the time
// left.
Column {
    id: root

    property var hero
    property bool small: false
    // The height the words may take above the rows: a long title gives up its last lines, then the
    // plot its lines, rather than running into the first row.
    property real room: 100000

    readonly property real titleSize: small ? 72 : 96
    readonly property real _titleLine: titleSize * 1.02
    readonly property real _titleSlack: titleSize * 0.36
    readonly property real _plotLine: 26 * 1.45
    readonly property bool _hasPlot: !small && hero !== undefined && hero !== null && hero.plot.length > 0
    readonly property real _fixed: (small ? 18 : 28) + 32
                                   + (hero && hero.hasProgress ? (small ? 20 : 32) + 31 : 0)
    function _titleLinesWith(plotLines) {
        const plot = plotLines > 0 ? 24 + plotLines * _plotLine : 0
        return Math.floor((room - _fixed - plot - _titleSlack) / _titleLine)
    }
    readonly property int plotLines: {
        if (!_hasPlot)
            return 0
        for (let n = 2; n > 0; --n)
            if (_titleLinesWith(n) >= 2)
                return n
        return 0
    }
    readonly property int titleLines: Math.max(1, Math.min(small ? 2 : 4, _titleLinesWith(plotLines)))

    TavText {
        objectName: "heroTitle"
        width: root.width
        text: root.hero ? root.hero.title : ""
        wrapMode: Text.WordWrap
        maximumLineCount: root.titleLines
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
        visible: root.plotLines > 0
        width: Math.min(780, root.width)
        text: root.hero ? root.hero.plot : ""
        wrapMode: Text.WordWrap
        maximumLineCount: Math.max(1, root.plotLines)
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
