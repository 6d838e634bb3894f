// Draws the busy animation's picture sequence: a faint ring with a blue arc that turns twice per
// loop and grows and shrinks once, so the last frame runs smoothly into the first.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kFrameCount = 86;
constexpr int kSide = 200;
constexpr int kTurnsPerLoop = 2;

// Interface blues of the palette.
const QColor kTrack(0x98, 0xc5, 0xff, 90);
const QColor kArc(0x26, 0x84, 0xfe);
const QColor kHead(0x36, 0x3c, 0x45);

QImage draw_frame(int index)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const double phase = double(index) / kFrameCount;
    const double stroke = kSide * 0.075;
    const QRectF ring(stroke, stroke, kSide - 2 * stroke, kSide - 2 * stroke);

    painter.setPen(QPen(kTrack, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);

    const double head = 90.0 - 360.0 * kTurnsPerLoop * phase; // clockwise from the top
    const double s = std::sin(M_PI * phase);
    const double span = 50.0 + 190.0 * s * s;
    painter.setPen(QPen(kArc, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, int(std::lround(head * 16)), int(std::lround(span * 16)));

    // A small dot that stays in the middle, so the picture never looks empty.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kHead);
    const double dot = kSide * 0.06;
    painter.drawEllipse(QPointF(kSide / 2.0, kSide / 2.0), dot, dot);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < kFrameCount; ++i) {
        const QString name
            = QStringLiteral("%1/Tarva-loading-animation_%2.png").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
        if (!draw_frame(i).save(name, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
