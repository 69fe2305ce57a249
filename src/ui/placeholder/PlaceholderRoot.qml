import QtQuick

// The interim root page: the phase, the open-progress steps and, at home, the catalog's counts.
// Every text goes out as plain text.
Item {
    id: root

    required property QtObject session
    required property QtObject view

    anchors.fill: parent

    // Design units: the 1920x1080 reference scaled to the window.
    readonly property real s: Math.max(0.5, Math.min(2.0, Math.min(width / 1920, height / 1080)))
    readonly property string phase: session ? session.phaseName : "boot"
    readonly property var steps: session ? session.steps : ({})
    readonly property var counts: session ? session.catalogCounts : ({})
    readonly property bool en: view && view.lang === "en"

    function say(pt, en) { return root.en ? en : pt }

    function phaseText(p) {
        switch (p) {
        case "boot": return say("Abrindo…", "Opening…")
        case "network": return say("Sem conexão com o serviço", "Cannot reach the service")
        case "entry": return say("Entrar", "Sign in")
        case "listIssue": return say("A lista não pôde ser aberta", "The list could not be opened")
        case "home": return say("Início", "Home")
        }
        return p
    }

    function stepValue(v) {
        if (v === "bg") return say("carregando", "loading")
        if (v === "fail") return say("falhou", "failed")
        if (v === "connected") return say("conectado", "connected")
        return v
    }

    readonly property var stepRows: {
        const names = [["server", say("Servidor", "Server")], ["live", say("Canais", "Channels")],
                       ["movies", say("Filmes", "Movies")], ["series", say("Séries", "Series")],
                       ["cats", say("Categorias", "Categories")], ["ready", say("Pronto", "Ready")]]
        const rows = []
        for (const [key, label] of names) {
            if (steps[key] === undefined)
                continue
            rows.push({ key: key, text: key === "ready" ? label : label + ": " + stepValue(steps[key]) })
        }
        return rows
    }

    readonly property string countsText: {
        if (phase !== "home" || counts.live === undefined)
            return ""
        const cats = (counts.liveCats || 0) + (counts.vodCats || 0) + (counts.seriesCats || 0)
        return say(counts.live + " canais · " + counts.movies + " filmes · " + counts.series + " séries · "
                   + cats + " categorias",
                   counts.live + " channels · " + counts.movies + " movies · " + counts.series + " series · "
                   + cats + " categories")
    }

    Rectangle {
        anchors.fill: parent
        color: "#0b0d12"
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 160 * root.s
        spacing: 28 * root.s

        Text {
            objectName: "title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Tavlo"
            textFormat: Text.PlainText
            font.family: "Manrope"
            font.weight: Font.Bold
            font.pixelSize: 120 * root.s
            color: "#f2f4f8"
        }

        Text {
            objectName: "phase"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.phaseText(root.phase)
            textFormat: Text.PlainText
            font.family: "Manrope"
            font.weight: Font.DemiBold
            font.pixelSize: 48 * root.s
            color: root.phase === "network" || root.phase === "listIssue" ? "#ffb4a8" : "#c9d1e0"
        }

        Text {
            objectName: "reason"
            visible: root.phase === "listIssue" && text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.session ? root.session.issueReason : ""
            textFormat: Text.PlainText
            font.family: "Manrope"
            font.pixelSize: 32 * root.s
            color: "#8d97aa"
        }

        Column {
            objectName: "steps"
            width: parent.width
            spacing: 10 * root.s
            visible: root.phase === "boot" || root.phase === "home"

            Repeater {
                model: root.stepRows
                delegate: Text {
                    required property var modelData
                    width: parent ? parent.width : 0
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.text
                    textFormat: Text.PlainText
                    font.family: "Manrope"
                    font.pixelSize: 30 * root.s
                    color: "#8d97aa"
                }
            }
        }

        Text {
            objectName: "counts"
            visible: text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.countsText
            textFormat: Text.PlainText
            font.family: "Manrope"
            font.weight: Font.DemiBold
            font.pixelSize: 36 * root.s
            color: "#f2f4f8"
        }
    }
}
