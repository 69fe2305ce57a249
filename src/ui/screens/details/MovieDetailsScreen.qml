import QtQuick
import Tavlo

// The movie details page: the picture behind everything, the heading, meta row, genres, plot and the
// buttons in a column, then the other versions, the cast and similar titles. The controller decides; the
// line navigator moves the focus between the lines and brings each into view.
FocusScope {
    id: page
    objectName: "movieDetailsScreen"

    // As Nav.openMovie gives it.
    property titleRef movie
    readonly property alias controller: ctl
    readonly property alias navigator: nav
    readonly property bool tall: height >= 1000
    readonly property var header: ctl.header

    MovieDetailsController {
        id: ctl
        movie: page.movie
        onOpenPlayerRequested: request => Nav.openPlayer(page, request)
        onOpenTitleRequested: (title, replace) => Nav.openMovie(page, title, replace)
        onOpenSearchRequested: query => Nav.openSearch(page, query)
    }
    LineNav {
        id: nav
        page: page
        flickable: scroll
        lines: ctl.lines
    }

    Component.onCompleted: ctl.start()
    Component.onDestruction: ctl.close()

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }
    DetailsBackdrop {
        objectName: "movieBackdrop"
        anchors.fill: parent
        address: page.header.picture
        fadeMs: 300
        fadeFrom: 0.59
    }

    Flickable {
        id: scroll
        objectName: "movieScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusScope {
            id: body
            width: scroll.width
            height: column.y + column.height + 72
            focus: true
            Keys.onPressed: event => event.accepted = nav.key(event.key)

            Column {
                id: column
                y: page.tall ? 96 : 72
                width: parent.width
                spacing: 36

                Column {
                    id: headerBlock
                    x: 72
                    width: Math.min(1320, page.width - 144)
                    spacing: 22

                    TavText {
                        objectName: "movieTitle"
                        width: parent.width
                        text: page.header.title
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        style: ctl.headingStyle(page.tall)
                    }
                    DetailsMetaRow {
                        objectName: "movieMeta"
                        width: parent.width
                        items: page.header.meta
                        age: page.header.age
                        rating: page.header.rating
                        tags: page.header.tags
                    }
                    TavText {
                        objectName: "movieGenres"
                        visible: text.length > 0
                        width: parent.width
                        text: page.header.genres
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        style: C.t(24, { w: 600, color: C.secondary })
                    }
                    TavText {
                        objectName: "moviePlot"
                        visible: text.length > 0
                        width: Math.min(parent.width, 1040)
                        text: page.header.plot
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        style: C.t(26, { height: 1.45, color: C.secondary })
                    }
                    Item {
                        id: buttonsLine
                        objectName: "line-buttons"
                        width: parent.width
                        height: mainButtons.height + 6
                        Component.onCompleted: nav.line("buttons", buttonsLine)
                        DetailsMainButtons {
                            id: mainButtons
                            objectName: "movieButtons"
                            y: 6
                            width: parent.width
                            model: ctl.buttons
                            loading: ctl.loading
                            onPressed: key => ctl.press(key)
                        }
                    }
                }

                DetailsButtonLine {
                    id: versionsLine
                    objectName: "line-versions"
                    visible: ctl.versions.count > 0  // qmllint disable type
                    width: parent.width
                    title: Strings.tr("fl_other_versions")
                    model: ctl.versions
                    onActivated: index => ctl.openVersion(index)
                    Component.onCompleted: nav.line("versions", versionsLine)
                }
                DetailsButtonLine {
                    id: castLine
                    objectName: "line-cast"
                    visible: ctl.cast.count > 0  // qmllint disable type
                    width: parent.width
                    title: Strings.tr("cast")
                    model: ctl.cast
                    onActivated: index => ctl.openCredit(index)
                    Component.onCompleted: nav.line("cast", castLine)
                }
                DetailsSimilarRow {
                    id: similarLine
                    objectName: "line-similar"
                    visible: ctl.similar.count > 0  // qmllint disable type
                    width: parent.width
                    title: Strings.tr("fl_similar")
                    model: ctl.similar
                    onActivated: index => ctl.openSimilar(index)
                    Component.onCompleted: nav.line("similar", similarLine)
                }
            }
        }
    }
}
