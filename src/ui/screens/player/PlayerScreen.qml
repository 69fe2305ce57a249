import QtQuick
import QtQuick.Window
import Tavlo

// The full-screen on-demand player: video, spinner, failure view, controls and the next-episode card, over
// PlayerController, which holds every rule. Back never pops the page directly: the controller decides.
FocusScope {
    id: page
    objectName: "playerScreen"

    property playRequest request
    readonly property alias controller: ctl
    readonly property bool narrow: width < 1200
    readonly property real side: narrow ? 36 : 72

    // Toasts stand above the controls and the next-episode card while they are shown.
    readonly property real toastClearance: Math.max(osd.shown ? bottom.height + bottom.anchors.bottomMargin + 24 : 0,
                                                    card.visible ? card.anchors.bottomMargin + card.height + 24 : 0)

    // The track sheet on screen (read by its body).
    property string sheetTitle
    property int sheetFocus: 0

    NavPage.canPop: false
    NavPage.onPopRefused: ctl.back()

    PlayerController {
        id: ctl
        topPage: page.NavPage.route ? page.NavPage.route.current : true
    }

    Component.onCompleted: {
        ctl.setRequest(page.request)
        ctl.start()
    }
    Component.onDestruction: ctl.close()

    function _close() { page.NavPage.close() }
    function _focus(target) {
        if (target === "play") playButton.forceActiveFocus()
        else if (target === "retry") retryButton.forceActiveFocus()
        else if (target === "bar") bar.forceActiveFocus()
        else ownFocus.forceActiveFocus()
    }

    Connections {
        target: ctl
        function onFocusRequested(target) { page._focus(target) }
        function onToastRequested(title, detail) { Nav.showToast(page, title, detail) }
        function onCloseRequested() { page._close() }
        function onResumeRequested(entry) {
            resumeEntry = entry
            Nav.showV2Dialog(page, resumeBody, 980, { dismissible: true }).then(r => ctl.resumeAnswered(r))
        }
        function onSheetRequested(title, focusRow) {
            page.sheetTitle = title
            page.sheetFocus = focusRow
            Nav.showV2Sheet(page, sheetBody).then(() => ctl.sheetClosed())
        }
    }
    property var resumeEntry: ({})

    // The window minimised or hidden is the application paused; shown again, resumed.
    readonly property bool appHidden: Window.window ? (Window.window.visibility === Window.Minimized
                                                       || Window.window.visibility === Window.Hidden) : false
    onAppHiddenChanged: appHidden ? ctl.appPaused() : ctl.appResumed()

    Keys.onPressed: (event) => { event.accepted = ctl.handleKey(event.key, event.modifiers) }

    Rectangle {
        anchors.fill: parent
        color: C.black
    }
    // The screen's own focus: keys reach the page's handler while the controls are hidden.
    Item {
        id: ownFocus
        objectName: "playerFocus"
    }

    // 1. The picture and its subtitles.
    VideoView {
        id: video
        objectName: "video"
        anchors.fill: parent
        controller: ctl.videoController
        fit: ctl.fit
        fillColor: C.black
        wakeLock: true
        subtitlesVisible: !ctl.failureShown
        subtitleFont.family: "Manrope"
        subtitleFont.pixelSize: 36
        subtitleFont.weight: Font.Bold
        subtitleColor: C.white
        subtitleOutline: C.k(0.9)
        subtitlePadding: 100
    }

    // A tap anywhere shows or hides the controls.
    MouseArea {
        anchors.fill: parent
        onClicked: ctl.tap()
    }

    // 2. Waiting for data, and opening (the engine may report idle before the first data comes).
    V2Spinner {
        objectName: "spinner"
        anchors.centerIn: parent
        visible: (ctl.buffering || !ctl.ready) && !ctl.failureShown
        size: 80
        strokeWidth: 6
        color: C.accent
    }

    // 3. The failure view, on a backing of its own: the frozen frame behind it may be bright.
    Rectangle {
        objectName: "failureBacking"
        visible: failure.visible
        anchors.centerIn: failure
        width: failure.width + 2 * 56
        height: failure.height + 2 * 48
        radius: 28
        color: C.k(0.8)
    }
    Column {
        id: failure
        objectName: "failure"
        anchors.centerIn: parent
        visible: ctl.failureShown
        spacing: 0
        width: Math.min(1100, page.width - 2 * page.side - 2 * 56)
        TavText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ctl.failureTitle
            style: C.t(40, { w: 800 })
        }
        Item { width: 1; height: 14 }
        TavText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: ctl.title
            style: C.t(26, { color: C.secondary })
        }
        Item { width: 1; height: ctl.failureHint.length > 0 ? 14 : 0 }
        TavText {
            width: parent.width
            visible: ctl.failureHint.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: ctl.failureHint
            style: C.t(24, { color: C.muted })
        }
        Item { width: 1; height: 40 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
            V2Button {
                id: retryButton
                objectName: "retry"
                label: Strings.tr("retry")
                icon: "refresh"
                primary: true
                enabled: ctl.failureShown
                action: () => ctl.retry()
            }
            V2Button {
                objectName: "failureBack"
                label: Strings.tr("fl_back")
                enabled: ctl.failureShown
                action: () => ctl.leave()
            }
        }
    }

    // 4. The controls.
    Item {
        id: osd
        objectName: "osd"
        anchors.fill: parent
        readonly property bool shown: ctl.osdShown && !ctl.failureShown
        opacity: shown ? 1 : 0
        visible: opacity > 0
        enabled: shown
        Behavior on opacity { NumberAnimation { duration: 160 } }

        Rectangle {
            width: parent.width
            height: 320
            gradient: Gradient {
                GradientStop { position: 0; color: C.k(0.9) }
                GradientStop { position: 0.5; color: C.k(0.6) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            width: parent.width
            height: 480
            anchors.bottom: parent.bottom
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.7; color: C.k(0.85) }
                GradientStop { position: 1; color: C.k(0.92) }
            }
        }

        // Top: title, subtitle and the clock.
        Column {
            x: page.side
            y: 64
            width: parent.width - 2 * page.side - clock.width - 40
            TavText {
                objectName: "osdTitle"
                width: parent.width
                elide: Text.ElideRight
                text: ctl.title
                style: C.t(44, { w: 800 })
            }
            TavText {
                width: parent.width
                visible: text.length > 0
                elide: Text.ElideRight
                text: ctl.subtitle
                style: C.t(26, { color: C.bright })
            }
        }
        TavClock {
            id: clock
            anchors.right: parent.right
            anchors.rightMargin: page.side
            y: 64
            timeSize: 34
            dateSize: 22
            showDate: false
        }

        // Bottom: time row, bar, buttons.
        FocusScope {
            id: bottom
            x: page.side
            width: parent.width - 2 * page.side
            height: column.height
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 56
            Column {
                id: column
                width: parent.width
                Item {
                    width: parent.width
                    height: 34
                    TavText {
                        objectName: "timeNow"
                        anchors.left: parent.left
                        text: ctl.ready || ctl.reconnecting ? DateText.clock(ctl.shownPosition) : "--:--"  // qmllint disable type
                        style: C.t(24, { w: 700, tabular: true })
                    }
                    TavText {
                        objectName: "timeEnd"
                        anchors.right: parent.right
                        text: ctl.duration > 0 ? DateText.clock(ctl.duration) : "--:--"  // qmllint disable type
                        style: C.t(24, { w: 700, tabular: true, color: C.secondary })
                    }
                }
                Item { width: 1; height: 22 }
                PlayerProgressBar {
                    id: bar
                    objectName: "bar"
                    width: parent.width
                    fraction: ctl.fraction
                    onNudge: (s) => ctl.nudge(s)
                    onScrub: (f) => ctl.scrub(f)
                    onScrubEnd: ctl.scrubEnd()
                }
                Item { width: 1; height: 24 }
                Item {
                    width: parent.width
                    height: page.narrow ? 96 + 16 + 64 : 96
                    Row {
                        id: transport
                        spacing: 28
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.top
                        PlayerRoundCtl {
                            objectName: "back30"
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "back30"
                            action: () => ctl.nudge(-30)
                        }
                        PlayerRoundCtl {
                            id: playButton
                            objectName: "play"
                            anchors.verticalCenter: parent.verticalCenter
                            icon: ctl.playing ? "pause" : "play"
                            primary: true
                            autofocus: true
                            action: () => ctl.togglePlay()
                        }
                        PlayerRoundCtl {
                            objectName: "fwd30"
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "fwd30"
                            action: () => ctl.nudge(30)
                        }
                        PlayerRoundCtl {
                            objectName: "next"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: ctl.hasNext
                            icon: "next"
                            action: () => ctl.goNext(false)
                        }
                    }
                    Row {
                        id: leftPills
                        spacing: 16
                        x: page.narrow ? (parent.width - leftPills.width - 16 - rightPills.width) / 2 : 0
                        y: page.narrow ? 96 + 16 : (96 - 64) / 2
                        PlayerPillCtl {
                            objectName: "resolutionPill"
                            visible: ctl.resolutionPill.length > 0
                            icon: "film"
                            label: ctl.resolutionPill
                            action: () => ctl.openTracks("resolution")
                        }
                        PlayerPillCtl {
                            objectName: "subtitlesPill"
                            icon: "subtitles"
                            label: Strings.tr("subtitles")
                            sidePadding: 26
                            action: () => ctl.openTracks("subtitles")
                        }
                    }
                    Row {
                        id: rightPills
                        spacing: 16
                        x: page.narrow ? leftPills.x + leftPills.width + 16 : parent.width - width
                        y: leftPills.y
                        PlayerPillCtl {
                            objectName: "audioPill"
                            icon: "audio"
                            label: Strings.tr("audio")
                            sidePadding: 26
                            action: () => ctl.openTracks("audio")
                        }
                        PlayerPillCtl {
                            objectName: "fitPill"
                            icon: "expand"
                            label: ctl.fitLabel
                            action: () => ctl.cycleFit()
                        }
                    }
                }
            }
        }
    }

    // 5. The next-episode card.
    NextUpCard {
        id: card
        objectName: "nextUp"
        visible: ctl.nextSeconds >= 0
        secondsLeft: Math.max(0, ctl.nextSeconds)
        label: ctl.nextLabel
        active: visible && !ctl.osdShown
        compact: page.narrow
        anchors.right: parent.right
        anchors.rightMargin: page.side
        anchors.bottom: parent.bottom
        // Above the controls while they are shown (taller in a narrow window), never over the times.
        anchors.bottomMargin: osd.shown ? bottom.height + bottom.anchors.bottomMargin + 24 : page.side
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 160 } }
        onWatch: ctl.watchNext()
        onDecline: ctl.declineNext()
        onShowOsd: ctl.showOsd("")
    }

    Component {
        id: resumeBody
        Row {
            spacing: 40
            width: 980 - 2 * 56
            V2Art {
                width: 220
                height: 330
                radius: 16
                Rectangle { anchors.fill: parent; color: C.placeholder }
                NetImage {
                    anchors.fill: parent
                    address: page.resumeEntry.image || ""
                    initials: page.resumeEntry.title || ""
                    fit: "cover"
                }
            }
            Column {
                width: parent.width - 220 - 40
                spacing: 18
                TavText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: Strings.tr("resume_title")
                    style: C.t(36, { w: 800 })
                }
                TavText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: [page.resumeEntry.title, page.resumeEntry.subtitle].filter(s => s && s.length > 0).join(" · ")
                    style: C.t(24, { color: C.secondary })
                }
                V2Bar {
                    width: parent.width
                    height: 8
                    value: page.resumeEntry.progress || 0
                }
                TavText {
                    width: parent.width
                    text: { DateText.lang; return Strings.tr("stopped_at", { t: DateText.duration(page.resumeEntry.posMs || 0), d: DateText.duration(page.resumeEntry.durMs || 0) }) }
                    style: C.t(22, { color: C.muted })
                }
                Item { width: 1; height: 8 }
                PlayerWideButton {
                    objectName: "resumeAt"
                    label: { DateText.lang; return Strings.tr("resume_at", { t: DateText.duration(page.resumeEntry.posMs || 0) }) }
                    icon: "play"
                    autofocus: true
                    action: () => NavPage.close(true)
                }
                PlayerWideButton {
                    objectName: "startOver"
                    label: Strings.tr("start_over")
                    icon: "restart"
                    action: () => NavPage.close(false)
                }
            }
        }
    }

    Component {
        id: sheetBody
        Item {
            id: sheet
            // The checked row (else the first) takes the focus once the rows are laid out.
            Component.onCompleted: TavEnv.afterFrame(() => {
                rows.positionViewAtIndex(page.sheetFocus, ListView.Contain)
                const row = rows.itemAtIndex(page.sheetFocus)
                if (row)
                    row.forceActiveFocus()
            }, sheet)
            TavText {
                id: sheetHead
                width: parent.width
                text: page.sheetTitle
                style: C.t(48, { w: 800 })
            }
            TavText {
                id: sheetSub
                anchors.top: sheetHead.bottom
                width: parent.width
                elide: Text.ElideRight
                text: ctl.title
                style: C.t(22, { color: C.muted })
            }
            ListView {
                id: rows
                objectName: "trackRows"
                anchors.top: sheetSub.bottom
                anchors.topMargin: 56
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                keyNavigationEnabled: false
                cacheBuffer: 400
                model: ctl.trackRows
                delegate: PlayerTrackItem {
                    required property var model
                    required property int index
                    objectName: "track" + index
                    width: rows.width
                    label: model.label
                    checked: model.checked
                    action: () => { ctl.chooseTrack(index); NavPage.close() }
                }
            }
        }
    }
}
