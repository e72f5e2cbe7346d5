// Draws the program's icon at the sizes given: a navy tile with a gold
// eight-point star and the letter zain. Run through tools/make-splash.sh.
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

// Builds sixteen vertices 22.5° apart, starting straight up (-90°) and alternating between the
// outer and the inner radius.
QPolygonF starOutline(QPointF centre, qreal outer)
{
    // This inner radius puts each inner vertex where the edges of two squares, turned 45° from
    // each other, cross, so the star's sides run straight. For outer 100 it is 70.71 / 0.924 ≈
    // 76.5.
    const qreal inner = outer * qCos(qDegreesToRadians(45.0)) / qCos(qDegreesToRadians(22.5));
    QPolygonF poly;
    for (int k = 0; k < 16; ++k) {
        const qreal r = (k % 2 == 0) ? outer : inner;
        const qreal a = qDegreesToRadians(22.5 * k - 90.0);
        poly << centre + QPointF(r * qCos(a), r * qSin(a));
    }
    return poly;
}

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QPointF c(s / 2, s / 2);

    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0.0, QColor(0x16, 0x2C, 0x6A));
    tile.setColorAt(1.0, QColor(0x04, 0x0C, 0x2A));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // The tile is inset by 2% of the size on every side, with corners rounded at 20% of the size,
    // leaving the edges transparent.
    p.drawRoundedRect(QRectF(0, 0, s, s).adjusted(s * 0.02, s * 0.02, -s * 0.02, -s * 0.02), s * 0.2, s * 0.2);

    QLinearGradient gold(0, s * 0.1, 0, s * 0.9);
    gold.setColorAt(0.0, QColor(0xF6, 0xE2, 0xA6));
    gold.setColorAt(1.0, QColor(0xC9, 0x9C, 0x3E));
    p.setBrush(gold);
    p.drawPolygon(starOutline(c, s * 0.45));
    p.setBrush(QColor(0x0A, 0x1C, 0x4E));
    p.drawEllipse(c, s * 0.27, s * 0.27);

    QFont font(QStringLiteral("Noto Kufi Arabic"));
    font.setBold(true);
    // The letter is 36% of the size but never under 8 px: a size of 16 gives 5, which is raised to
    // 8.
    font.setPixelSize(qMax(8, int(s * 0.36)));
    const QString zain = QStringLiteral("ز");
    const QFontMetricsF fm(font);
    const QRectF ink = fm.tightBoundingRect(zain);
    QPainterPath path;
    // addText places the baseline origin, so subtracting the tight ink box's centre centres the
    // glyph's drawn strokes on the tile.
    path.addText(c - ink.center(), font, zain);
    p.setBrush(gold);
    p.drawPath(path);
    p.end();
    return image;
}

}  // namespace

// usage: make-icon SIZE OUTPUT.png [SIZE OUTPUT.png ...]
int main(int argc, char* argv[])
{
    // Set before QGuiApplication is built, so the tool needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // After the program name, arguments must come in SIZE OUTPUT pairs, so argc must be odd and at
    // least 3.
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: make-icon SIZE OUTPUT.png [SIZE OUTPUT.png ...]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        // A non-numeric size reads as 0 and is refused like any size under 16. The loop stops at
        // the first failure, and files written before it stay.
        if (size < 16 || !drawIcon(size).save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "make-icon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
