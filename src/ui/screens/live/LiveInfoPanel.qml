import QtQuick
import Tavlo

// Under the video box: the described channel, its running and coming programmes, and the two pills.
Flickable {
    id: panel

    required property LiveBrowser browser
    property bool upNext: false
    readonly property liveChannel d: browser.described
    readonly property liveGuide g: browser.guide
    signal guideRequested()

    clip: true
    contentHeight: body.implicitHeight
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: body
        width: panel.width
        spacing: 14
        visible: panel.d.has

        Row {
            spacing: 14
            width: parent.width
            TavText {
                visible: panel.d.number.length > 0
                style: C.t(28, { color: C.muted, tabular: true, w: 700 })
                text: panel.d.number
            }
            TavText {
                width: parent.width - x
                style: C.t(30, { w: 800 })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: panel.d.title
            }
        }

        // The now box.
        Column {
            width: parent.width
            spacing: 8
            visible: panel.g.hasNow
            TavText {
                style: C.t(18, { color: C.accent, w: 700 })
                text: panel.g.hasNow ? Strings.tr("now") + " · " + panel.g.times : ""
            }
            TavText {
                width: parent.width
                style: C.t(24, { w: 700 })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: panel.g.title
            }
            Row {
                width: parent.width
                spacing: 12
                V2Bar {
                    width: parent.width - leftText.width - 12
                    height: 6
                    anchors.verticalCenter: parent.verticalCenter
                    value: panel.g.progress
                }
                TavText {
                    id: leftText
                    style: C.t(18, { color: C.secondary, tabular: true })
                    text: panel.g.left
                }
            }
        }
        LiveLoadingLine { visible: panel.g.busy; width: parent.width }
        TavText {
            visible: panel.g.status.length > 0
            style: C.t(20, { color: C.muted })
            text: panel.g.status
        }

        Column {
            width: parent.width
            spacing: 6
            visible: panel.upNext && panel.g.next.length > 0
            TavText { style: C.t(18, { color: C.muted, w: 700 }); text: Strings.tr("up_next") }
            Repeater {
                model: panel.upNext ? panel.g.next : []
                delegate: Row {
                    required property var modelData
                    spacing: 12
                    width: body.width
                    TavText { style: C.t(20, { color: C.secondary, tabular: true }); text: modelData.time }
                    TavText {
                        width: parent.width - x
                        style: C.t(20)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: modelData.title
                    }
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 16
            LiveActionPill {
                objectName: "pill-fav"
                label: panel.d.favoriteLabel
                iconName: panel.d.favoriteIcon
                iconColor: C.heart
                onTapped: panel.browser.toggleFavorite()
                Keys.onPressed: event => { event.accepted = panel.browser.pillKey(event.key, true) }
            }
            LiveActionPill {
                objectName: "pill-guide"
                label: Strings.tr("programme")
                iconName: "calendar"
                onTapped: panel.guideRequested()
                Keys.onPressed: event => { event.accepted = panel.browser.pillKey(event.key, false) }
            }
        }
    }
}
