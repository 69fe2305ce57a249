import QtQuick
import Tavlo

// The header clock: the time, optionally with the short date (stacked above it, or before it on one
// baseline). It reads the time again every 15 s, so a new minute can show up to 15 s late.
Item {
    id: root
    property real timeSize: 34
    property real dateSize: 22
    property bool stacked: false
    property bool showDate: false
    // Over video the date takes a lighter grey than on the page's own background.
    property color dateColor: C.muted
    property date now: new Date()

    implicitWidth: stacked ? Math.max(timeText.implicitWidth, showDate ? dateText.implicitWidth : 0)
                           : timeText.implicitWidth + (showDate ? dateText.implicitWidth + 16 : 0)
    implicitHeight: stacked && showDate ? timeText.implicitHeight + 8 + dateText.implicitHeight
                                        : timeText.implicitHeight

    Timer {
        interval: 15000
        repeat: true
        running: true
        onTriggered: root.now = new Date()
    }

    TavText {
        id: timeText
        objectName: "clockTime"
        anchors.right: parent.right
        anchors.top: parent.top
        text: DateText.time(root.now, DateText.lang)
        style: C.t(root.timeSize, { w: 800, height: 1.0, tabular: true })
    }
    TavText {
        id: dateText
        visible: root.showDate
        text: DateText.shortDate(root.now, DateText.lang)
        style: C.t(root.dateSize, { w: 600, height: 1.0, color: root.dateColor })
        anchors.right: root.stacked ? parent.right : timeText.left
        anchors.rightMargin: root.stacked ? 0 : 16
        anchors.top: root.stacked ? timeText.bottom : undefined
        anchors.topMargin: root.stacked ? 8 : 0
        anchors.baseline: root.stacked ? undefined : timeText.baseline
    }
}
