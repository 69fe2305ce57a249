import QtQuick
import Tavlo

// The top bar: the wordmark, the tabs, search, settings and the clock on one line; compact, two lines
// (the wordmark with the two buttons, then the tabs in a horizontal scroll) and no clock.
FocusScope {
    id: root

    property bool compact: false
    // No row has cards: the Home tab takes the first focus.
    property bool noCards: false

    signal liveChosen()
    signal moviesChosen()
    signal seriesChosen()
    signal searchChosen()
    signal settingsChosen()

    function focusHome() { homeTab.forceActiveFocus() }

    // The tabs, on the bar's line or on a line of their own.
    Row {
        id: tabs
        objectName: "homeTabs"
        parent: root.compact ? tabScroll.contentItem : wideLine
        x: root.compact ? 0 : logo.width + 56
        anchors.verticalCenter: root.compact ? undefined : parent.verticalCenter
        spacing: 8
        TopTab {
            id: homeTab
            objectName: "tab-home"
            label: Strings.tr("home")
            selected: true
            actionable: false
            autofocus: root.noCards
        }
        TopTab {
            objectName: "tab-live"
            label: Strings.tr("live")
            onTapped: root.liveChosen()
        }
        TopTab {
            objectName: "tab-movies"
            label: Strings.tr("movies")
            onTapped: root.moviesChosen()
        }
        TopTab {
            objectName: "tab-series"
            label: Strings.tr("series")
            onTapped: root.seriesChosen()
        }
    }

    Item {
        id: wideLine
        width: root.width
        height: root.compact ? 72 : root.height

        TavLogo {
            id: logo
            height: root.compact ? 48 : 56
            anchors.verticalCenter: parent.verticalCenter
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16
            IconBtn {
                objectName: "homeSearch"
                icon: "search"
                size: 64
                anchors.verticalCenter: parent.verticalCenter
                onTapped: root.searchChosen()
            }
            IconBtn {
                objectName: "homeSettings"
                icon: "settings"
                size: 64
                anchors.verticalCenter: parent.verticalCenter
                onTapped: root.settingsChosen()
            }
            Item {
                visible: !root.compact
                width: 2 + 2 * 28 - 16 * 2
                height: 44
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    anchors.centerIn: parent
                    width: 2
                    height: 44
                    color: C.w(0.18)
                }
            }
            TavClock {
                objectName: "homeClock"
                visible: !root.compact
                anchors.verticalCenter: parent.verticalCenter
                timeSize: 30
                dateSize: 20
                stacked: true
                showDate: true
            }
        }
    }

    Flickable {
        id: tabScroll
        objectName: "homeTabScroll"
        visible: root.compact
        y: 72 + 12
        width: root.width
        height: 64
        contentWidth: tabs.width
        contentHeight: 64
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick
        clip: true
    }
}
