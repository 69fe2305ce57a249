#include "demo_art.h"

#include "generated_catalog.h"
#include "core/threads/handoff.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

namespace {

// Bump when the drawing changes, so an old set is not served.
const QString kVersion = QStringLiteral("art-v1");

QColor tint(const QString &id, int shift)
{
    const quint32 h = artHash(ArtKind::poster, id);
    return QColor::fromHsv(int((h + quint32(shift)) % 360), 150, 170);
}

QString initials(const QString &name)
{
    QString out;
    for (const QString &w : name.split(u' ', Qt::SkipEmptyParts)) {
        if (w.at(0).isLetterOrNumber())
            out.append(w.at(0).toUpper());
        if (out.size() == 3)
            break;
    }
    return out.isEmpty() ? name.left(2) : out;
}

QImage poster(const QString &id, const QString &title, int year)
{
    QImage img(400, 600, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 600);
    g.setColorAt(0, tint(id, 0));
    g.setColorAt(1, tint(id, 40).darker(300));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    p.setBrush(Qt::NoBrush);
    for (int r = 60; r < 400; r += 70)
        p.drawEllipse(QPoint(200, 230), r, r);
    QFont f = p.font();
    f.setPixelSize(42);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(28, 330, 344, 200), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, title);
    f.setPixelSize(26);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    if (year > 0)
        p.drawText(QRect(0, 540, 400, 40), Qt::AlignCenter, QString::number(year));
    return img;
}

QImage backdrop(const QString &id, const QString &title)
{
    QImage img(960, 540, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 960, 540);
    g.setColorAt(0, tint(id, 180).darker(200));
    g.setColorAt(1, tint(id, 220).darker(120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 18 + i * 4));
        p.drawEllipse(QPoint(700 - i * 60, 120 + i * 50), 180 - i * 20, 180 - i * 20);
    }
    QFont f = p.font();
    f.setPixelSize(56);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRect(48, 300, 860, 200), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, title);
    return img;
}

QImage logo(const QString &id, const QString &name)
{
    QImage img(256, 256, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(id, 90));
    p.drawRoundedRect(QRect(16, 56, 224, 144), 28, 28);
    QFont f = p.font();
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(16, 56, 224, 144), Qt::AlignCenter, initials(name));
    return img;
}

bool save(const QImage &img, const QString &dir, ArtKind kind, const QString &id)
{
    return img.save(dir + u'/' + artKindName(kind) + u'-' + id + QStringLiteral(".png"), "PNG");
}

}  // namespace

DemoArt::DemoArt(QString workDir, QObject *parent) : QObject(parent), _work(std::move(workDir))
{
    _drawing.setMaxThreadCount(1);
}

DemoArt::~DemoArt()
{
    _stop = true;
    _drawing.waitForDone();
}

QString DemoArt::dir() const { return _work + u'/' + kVersion; }

bool DemoArt::draw(const GeneratedCatalog &catalog, const QString &dir, const std::atomic<bool> *stop)
{
    if (!QDir().mkpath(dir))
        return false;
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    bool ok = true;
    for (const GenMovie &m : catalog.movies()) {
        if (stopped())
            return false;
        if (artFate(ArtKind::poster, m.id) == ArtFate::drawn)
            ok = save(poster(m.id, m.name, m.year), dir, ArtKind::poster, m.id) && ok;
        if (artFate(ArtKind::backdrop, m.id) == ArtFate::drawn)
            ok = save(backdrop(m.id, m.name), dir, ArtKind::backdrop, m.id) && ok;
    }
    for (const GenSeries &s : catalog.series()) {
        if (stopped())
            return false;
        if (artFate(ArtKind::poster, s.id) == ArtFate::drawn)
            ok = save(poster(s.id, s.name, s.year), dir, ArtKind::poster, s.id) && ok;
        if (artFate(ArtKind::backdrop, s.id) == ArtFate::drawn)
            ok = save(backdrop(s.id, s.name), dir, ArtKind::backdrop, s.id) && ok;
    }
    for (const GenChannel &c : catalog.channels()) {
        if (stopped())
            return false;
        if (artFate(ArtKind::logo, c.id) == ArtFate::drawn)
            ok = save(logo(c.id, c.name), dir, ArtKind::logo, c.id) && ok;
    }
    return ok;
}

void DemoArt::prepare(const GeneratedCatalog &catalog)
{
    const QString done = dir() + QStringLiteral("/.done");
    if (QFileInfo::exists(done)) {
        _ready = true;
        emit readyChanged();
        return;
    }
    // Drawn into a temporary folder renamed at the end, so a run stopped half-way leaves no partial set.
    const QString target = dir();
    const QString temp = target + QStringLiteral(".part");
    QPointer<DemoArt> self(this);
    const GeneratedCatalog *cat = &catalog;  // outlives this object, which waits for the drawing
    const std::atomic<bool> *stop = &_stop;
    handoff::start(_drawing, [self, cat, stop, target, temp] {
        QDir(temp).removeRecursively();
        bool ok = draw(*cat, temp, stop);
        if (ok) {
            QFile marker(temp + QStringLiteral("/.done"));
            ok = marker.open(QIODevice::WriteOnly);
            marker.close();
            QDir(target).removeRecursively();
            ok = ok && QDir().rename(temp, target);
        }
        handoff::post(QCoreApplication::instance(), [self, ok] {
            if (self && ok) {
                self->_ready = true;
                emit self->readyChanged();
            }
        });
    });
}

TestReply DemoArt::serve(const QByteArray &path) const
{
    // "/art/<kind>/<id>.png"
    const QList<QByteArray> parts = path.split('/');
    if (parts.size() != 4 || !parts[3].endsWith(".png"))
        return TestReply::statusOnly(404);
    const QString kindName = QString::fromLatin1(parts[2]);
    const QString id = QString::fromLatin1(parts[3].chopped(4));
    ArtKind kind = ArtKind::poster;
    if (kindName == artKindName(ArtKind::backdrop))
        kind = ArtKind::backdrop;
    else if (kindName == artKindName(ArtKind::logo))
        kind = ArtKind::logo;
    else if (kindName != artKindName(ArtKind::poster))
        return TestReply::statusOnly(404);
    for (const QChar c : id)
        if (!c.isDigit())
            return TestReply::statusOnly(404);  // ids are numbers: nothing else reaches the file system
    switch (artFate(kind, id)) {
    case ArtFate::absent:
    case ArtFate::missing: return TestReply::statusOnly(404);
    case ArtFate::broken: return TestReply::bytes(QByteArrayLiteral("\x89PNG\r\n\x1a\n truncated"), "image/png");
    case ArtFate::drawn: break;
    }
    if (!_ready)
        return TestReply::statusOnly(503);
    const QString file = dir() + u'/' + artKindName(kind) + u'-' + id + QStringLiteral(".png");
    if (!QFileInfo::exists(file))
        return TestReply::statusOnly(404);
    return TestReply::fromFile(file, "image/png");
}
