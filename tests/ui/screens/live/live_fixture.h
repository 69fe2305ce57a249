// The live screen's controller over one open list in memory, with playback told at once.
#pragma once

#include "ui/screens/live/live_controller.h"

#include "live_streams.h"

#include "app/prefs/app_prefs.h"
#include "app/session/app_session.h"
#include "core/log/app_log.h"
#include "support/live_catalog.h"
#include "support/manual_clock.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include "support/ui/session_fixture.h"

#include <QtTest>

// Ids 10 and 11 differ only in the quality tag and form one group, "Globo", so category 1 has four
// streams but three rows. Category 4 gets no stream, and category 3 is the one the fixture hides.
inline QList<LiveStream> baseStreams()
{
    return {stream("10", "Globo HD", "1", "5"),      stream("11", "Globo FHD", "1", "50"),
            stream("12", "Record", "1", "7"),        stream("13", "Band", "1", "07"),
            stream("20", "Hot One", "2", "90"),      stream("30", "Sport Um", "3", "30"),
            stream("31", "Record Sport", "3", "31"), stream("40", "Cultura", "5", "40")};
}

// One open list: news (a channel in two qualities), an adult category, a hidden sports category, an empty
// category and a small one.
struct Fixture : SessionFixture
{
    LiveController c;
    // References into c, so c must be declared before them.
    LiveBrowser &b = *c.browser();
    LiveFullScreen &o = *c.overlay();
    LiveDeps deps;
    QList<QString> plays;  // group titles handed to playback
    bool remote = true;

    // Sets the dependencies without session or play. A test can still change prefs, the catalog or
    // deps here; they count for the opening list once start() is called.
    Fixture()
    {
        prefs.scope = QStringLiteral("list-a");
        prefs.setParentalPin(QStringLiteral("4321"));
        prefs.setHiddenCategories(QStringLiteral("live"), {QStringLiteral("3")});
        setCatalog(baseStreams());
        deps.clock = &clock;
        deps.remoteMode = [this] { return remote; };
        c.setDeps(deps);
    }

    void setCatalog(const QList<LiveStream> &streams)
    {
        session.list().setCatalog(
            liveCatalog(streams, {category("1", "Notícias"), category("2", "XXX Adultos"), category("3", "Esportes"),
                                  category("4", "Vazia"), category("5", "Educativos")}));
    }

    void start()
    {
        // Playback is only recorded, then reported back as playing within the same call. Without a
        // chosen variant the group's first one is reported.
        deps.play = [this](const LiveGroupPtr &g, const LiveVariantPtr &v) {
            plays.append(g->title);
            c.setPlaying(g, v ? v : g->variants.value(0));
        };
        deps.session = &session;
        c.setDeps(deps);
    }

    QStringList shownTitles() const
    {
        QStringList out;
        for (const auto &g : b.shown())
            out.append(g->title);
        return out;
    }
    int rowOfTitle(const QString &title) const
    {
        for (int i = 0; i < int(b.shown().size()); ++i)
            if (b.shown()[i]->title == title)
                return i;
        // -1 when no shown row has that title.
        return -1;
    }
};

// Makes a PIN dialog that answers itself: an empty pin is a dismissal, otherwise its digits go to
// the pad and the pad decides the result. Each opening raises *shown, which must outlive the
// returned function.
inline ShowPinDialog typing(QString pin, int *shown)
{
    return [pin, shown](const QString &, const QString &, PinPadController *pad) -> QCoro::Task<bool> {
        ++*shown;
        if (pin.isEmpty())
            co_return false;  // dismissed
        for (QChar ch : pin)
            pad->typeDigit(ch.digitValue());
        co_return pad->isFinished();
    };
}
