// The demo's artwork: movie and series posters (2:3), backdrops (16:9) and channel logos, drawn on the
// first run and kept in the work folder like the clips. As on real servers, a few titles have no artwork
// at all, a few point at a file that is not there and a few at bytes that are not an image.
#pragma once

#include "generated_catalog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>

struct TestReply;

class DemoArt : public QObject
{
    Q_OBJECT
public:
    explicit DemoArt(QString workDir, QObject *parent = nullptr);
    ~DemoArt() override;

    // Uses the images already drawn, else draws them in the background.
    void prepare(const GeneratedCatalog &catalog);
    bool ready() const { return _ready; }
    QString dir() const;

    // The answer for "/art/<kind>/<id>.png": 503 until drawn.
    TestReply serve(const QByteArray &path) const;

    // Draws every image of the catalog into dir (synchronous); false when stop is set on the way.
    static bool draw(const GeneratedCatalog &catalog, const QString &dir, const std::atomic<bool> *stop = nullptr);

signals:
    void readyChanged();

private:
    QString _work;
    bool _ready = false;
    // The drawing reads the catalog, which goes with the program: quitting stops it and waits for it.
    std::atomic<bool> _stop{false};
    QThreadPool _drawing;
};
