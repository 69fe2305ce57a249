import QtQuick
import Tavlo

// Home until the home screen exists: the open list's name and counts, and the ways into the other pages.
// Back asks whether to leave the application.
FocusScope {
    id: page

    readonly property var session: Session
    readonly property var counts: session.catalogCounts
    readonly property string listName: {
        if (session.isDemo)
            return Strings.tr("home_demo_list")
        const lists = session.lists
        for (let i = 0; i < lists.length; ++i)
            if (lists[i].id === session.currentListId && lists[i].name.length > 0)
                return lists[i].name
        return Strings.tr("home")
    }

    NavPage.canPop: false
    NavPage.onPopRefused: Nav.askExitApp(page)

    TavLogo {
        x: 72
        y: 64
        height: 52
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 144, 1400)
        spacing: 20

        TavText {
            objectName: "homeListName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            text: page.listName
            style: C.t(64, { w: 800, height: 1.1 })
        }
        TavText {
            objectName: "homeCounts"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: [Strings.tr("channels_count", { n: page.counts.live || 0 }),
                   Strings.tr("movies_count", { n: page.counts.movies || 0 }),
                   Strings.tr("series_count", { n: page.counts.series || 0 })].join("  ·  ")
            style: C.t(30, { color: C.secondary, w: 600, tabular: true })
        }
        Item { width: 1; height: 40 }
        Flow {
            id: entries
            objectName: "homeEntries"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, implicitRowWidth)
            readonly property real implicitRowWidth: {
                let w = 0
                for (let i = 0; i < children.length; ++i)
                    w += children[i].width + (i > 0 ? spacing : 0)
                return w
            }
            spacing: 20
            V2Button { objectName: "homeLive"; label: Strings.tr("live"); icon: "tv"; primary: true; autofocus: true
                       action: () => Nav.openLive(page) }
            V2Button { objectName: "homeMovies"; label: Strings.tr("movies"); icon: "film"
                       action: () => Nav.openVod(page, "movie") }
            V2Button { objectName: "homeSeries"; label: Strings.tr("series"); icon: "list"
                       action: () => Nav.openVod(page, "series") }
            V2Button { objectName: "homeSearch"; label: Strings.tr("search"); icon: "search"
                       action: () => Nav.openSearch(page) }
            V2Button { objectName: "homeSettings"; label: Strings.tr("settings"); icon: "settings"
                       action: () => Nav.openSettings(page) }
        }
    }
}
