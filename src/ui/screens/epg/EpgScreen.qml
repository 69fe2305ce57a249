import QtQuick
import Tavlo

// The programme guide of one channel: header, the days column, the selected day's programmes and the
// detail panel. Every rule is the controller's; this file lays out, binds and forwards focus and taps.
FocusScope {
    id: page
    objectName: "epgScreen"

    // The channel: the key of its group in the session's live grouping.
    property var channel: null
    // Tests and the screenshot renderer put their own controller settings here before the first frame.
    readonly property alias controller: ctl
    // The page's geometry; below 1200 wide the detail panel gives its place to the programme list.
    readonly property bool compact: ctl.compact
    readonly property real margin: 72
    readonly property real headerTop: 44
    readonly property real areasTop: 176
    readonly property real daysX: 72
    readonly property real daysW: 300
    readonly property real listX: 404
    readonly property real panelW: compact ? 0 : Math.min(592, Math.max(420, 0.308 * width))
    readonly property real panelX: compact ? width : width - margin - panelW
    readonly property real listW: compact ? Math.max(0, width - margin - listX) : width - margin - panelW - 32 - listX
    readonly property real listBottom: 40
    readonly property real panelBottom: 72

    EpgController {
        id: ctl
        groupKey: page.channel ? String(page.channel) : ""
        pageWidth: page.width
        onToastRequested: (title, detail) => Nav.showToast(page, title, detail)
        onCloseRequested: page.NavPage.close()
        onPlayRequested: request => Nav.openPlayer(page, request)
        onFocusDayRequested: row => {
            dayList.positionViewAtIndex(row, ListView.Contain)
            const it = dayList.itemAtIndex(row)
            if (it)
                it.forceActiveFocus()
        }
    }

    Component.onCompleted: TavEnv.afterFrame(function() { ctl.load() }, page)
    Component.onDestruction: ctl.close()

    Rectangle { anchors.fill: parent; color: C.bg }

    // --- Header ------------------------------------------------------------------------------------------
    Item {
        id: header
        x: page.margin
        y: page.headerTop
        width: page.width - 2 * page.margin
        height: 72

        NetImage {
            id: logo
            width: 72
            height: 72
            address: ctl.channelIcon
            initials: ctl.channelInitials
            initialsSize: 26
            fit: "contain"
        }
        Column {
            anchors.left: logo.right
            anchors.leftMargin: 22
            anchors.right: clock.left
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TavText {
                style: C.t(36, { w: 800 })
                text: Strings.tr("programme_title")
            }
            TavText {
                objectName: "channelLine"
                width: parent.width
                style: C.t(22, { color: C.secondary, w: 600 })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: ctl.channelTitle
                      + (ctl.hasArchive ? " · " + Strings.tr("rewatch_days", { n: ctl.archiveDays }) : "")
            }
        }
        TavClock {
            id: clock
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            timeSize: 28
        }
    }

    // --- Loading and empty -------------------------------------------------------------------------------
    Row {
        objectName: "loadingLine"
        x: page.margin
        y: page.areasTop
        spacing: 14
        visible: ctl.loading
        V2Spinner { size: 28; strokeWidth: 3; anchors.verticalCenter: parent.verticalCenter }
        TavText {
            anchors.verticalCenter: parent.verticalCenter
            style: C.t(22, { color: C.secondary })
            text: Strings.tr("loading_short")
        }
    }
    TavText {
        objectName: "emptyText"
        x: page.margin
        y: page.areasTop
        width: page.width - 2 * page.margin
        wrapMode: Text.Wrap
        visible: ctl.empty
        style: C.t(26, { color: C.secondary, w: 600 })
        // A guide that could not be fetched says so; one that came back empty says there is none.
        text: ctl.failed ? Strings.tr("fl_epg_failed") : Strings.tr("no_epg")
    }

    // --- Days --------------------------------------------------------------------------------------------
    ListView {
        id: dayList
        objectName: "dayList"
        x: page.daysX
        y: page.areasTop
        width: page.daysW
        height: page.height - y - page.listBottom
        visible: !ctl.loading && !ctl.empty
        clip: true
        keyNavigationEnabled: false
        currentIndex: -1
        cacheBuffer: 76 * 3
        boundsBehavior: Flickable.StopAtBounds
        model: ctl.days
        delegate: V2Item {
            required property int index
            required label
            required selected
            required property string ddmm
            objectName: "dayItem-" + index
            width: dayList.width
            itemHeight: 72
            trailing: ddmm
            action: function() { ctl.selectDay(index) }
        }
    }

    // --- Programmes of the selected day: one list per day, each keeping its own scroll position ------------
    Loader {
        id: programmeList
        objectName: "programmeList"
        x: page.listX
        y: page.areasTop
        width: page.listW
        height: page.height - y - page.listBottom
        active: !ctl.loading && ctl.programmes.count > 0  // qmllint disable type
        // Another day's rows: a new list, which starts at that day's own scroll position.
        Connections {
            target: ctl.programmes  // qmllint disable type
            function onDayChanged() {
                if (programmeList.active) {
                    programmeList.active = false
                    programmeList.active = Qt.binding(() => !ctl.loading && ctl.programmes.count > 0)
                }
            }
        }
        sourceComponent: ListView {
            id: list
            readonly property int day: ctl.selectedDay
            objectName: "day-" + day
            // Sized before it completes, so the first position is laid out at once.
            width: programmeList.width
            height: programmeList.height
            clip: true
            keyNavigationEnabled: false
            // No current row: the list's own current item would hold the focus the running row asks for.
            currentIndex: -1
            cacheBuffer: 92 * 3
            boundsBehavior: Flickable.StopAtBounds
            model: ctl.programmes
            delegate: EpgProgrammeRow {
                width: ListView.view ? ListView.view.width : 0
                controller: ctl
            }
            // The day's position is put back once laid out; what the list reports before that is not kept.
            property bool placed: false
            function place() {
                const end = Math.max(0, ctl.programmes.count * 92 - height)
                contentY = Math.min(ctl.scrollFor(day), end)
            }
            Component.onCompleted: {
                forceLayout()
                place()
                TavEnv.afterFrame(function() { list.place(); list.placed = true }, list)
            }
            onContentYChanged: if (placed) ctl.keepScroll(day, contentY)
        }
    }

    // --- Detail panel ------------------------------------------------------------------------------------
    EpgDetailPanel {
        objectName: "detailPanel"
        x: page.panelX
        y: page.areasTop
        width: page.panelW
        height: page.height - y - page.panelBottom
        visible: !page.compact && !ctl.loading && !ctl.empty
        described: ctl.described
    }
}
