// Draws the splash picture (407 x 395, JPEG): a navy field with an eight-point
// star medallion, the product's title in Arabic and Latin letters, and the
// author's credit. Beside it, the same pixels as decoded from that JPEG, in
// an uncompressed BMP: the program shows that one (the resource compiler
// packs it), so it never loads a JPEG decoder. Run through
// tools/make-splash.sh.
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

#include "catalogue/Brand.h"

namespace {

// Shared by the frame, the medallion, the divider and the title gradient; the frame and medallion
// often reuse gold's channels with a lower alpha.
const QColor gold(0xD9, 0xB5, 0x5E);
const QColor paleGold(0xF3, 0xDE, 0xA4);
const QColor cream(0xEE, 0xE8, 0xD8);

// An eight-point star: two squares turned 45 degrees to each other.
QPainterPath eightPointStar(QPointF centre, qreal radius)
{
    QPainterPath path;
    // The second pass turns its square by 45 degrees, so the two squares together give eight
    // corners, each at radius from the centre.
    for (int square = 0; square < 2; ++square) {
        QPolygonF poly;
        for (int k = 0; k < 4; ++k) {
            const qreal a = qDegreesToRadians(45.0 * square + 90.0 * k);
            poly << centre + QPointF(radius * qCos(a), radius * qSin(a));
        }
        // The first corner is repeated to close the outline, so the square's last edge is also
        // stroked.
        poly << poly.first();
        path.addPolygon(poly);
    }
    return path;
}

// The outline of the star as one sixteen-corner polygon.
QPolygonF starOutline(QPointF centre, qreal outer)
{
    // The inner corners sit where the two squares' edges cross. For outer 62 this gives 62 ×
    // 0.7071 / 0.9239 ≈ 47.5.
    const qreal inner = outer * qCos(qDegreesToRadians(45.0)) / qCos(qDegreesToRadians(22.5));
    QPolygonF poly;
    for (int k = 0; k < 16; ++k) {
        const qreal r = (k % 2 == 0) ? outer : inner;
        // Even corners are points at the outer radius and odd ones are notches at the inner
        // radius. Starting at -90 degrees puts the first point straight up, since y grows
        // downward.
        const qreal a = qDegreesToRadians(22.5 * k - 90.0);
        poly << centre + QPointF(r * qCos(a), r * qSin(a));
    }
    return poly;
}

void drawBackground(QPainter& p, const QRectF& r)
{
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0.0, QColor(0x04, 0x0C, 0x2A));
    base.setColorAt(0.45, QColor(0x0A, 0x1C, 0x4E));
    base.setColorAt(1.0, QColor(0x03, 0x08, 0x20));
    p.fillRect(r, base);

    // The glow is centred near the medallion's height (128), so the field is lightest behind it.
    QRadialGradient glow(QPointF(r.center().x(), 120), 190);
    glow.setColorAt(0.0, QColor(0x3A, 0x5C, 0xA8, 110));
    glow.setColorAt(1.0, QColor(0x3A, 0x5C, 0xA8, 0));
    p.fillRect(r, glow);

    // A faint lattice of small stars over the whole field.
    p.save();
    p.setPen(QPen(QColor(0x8F, 0xA8, 0xE0, 26), 0.8));
    p.setBrush(Qt::NoBrush);
    const qreal step = 34;
    // Rows are 34 apart from y = 24, and odd rows shift by half a step to stagger the lattice. For
    // y = 58, int(58/34) = 1, so x starts at 17. Both loops run one step past the edge, so stars
    // cut by the border are still drawn.
    for (qreal y = 24; y < r.height() + step; y += step)
        for (qreal x = (int(y / step) % 2) * step / 2; x < r.width() + step; x += step)
            p.drawPath(eightPointStar(QPointF(x, y), 9));
    p.restore();
}

void drawFrame(QPainter& p, const QRectF& r)
{
    p.save();
    // The top strip stays plain: the credit line is written over it.
    const QRectF outer = r.adjusted(9, 26, -9, -9);
    // The outer line keeps a 9-pixel margin on three sides and 26 pixels at the top.
    p.setPen(QPen(QColor(gold.red(), gold.green(), gold.blue(), 170), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer, 6, 6);
    p.setPen(QPen(QColor(gold.red(), gold.green(), gold.blue(), 90), 0.8));
    p.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 4, 4);
    // Small stars at the corners.
    p.setPen(QPen(gold, 1.0));
    p.setBrush(QColor(0x0A, 0x1C, 0x4E));
    // Each corner star is centred on a corner of the outer line, and its navy fill hides the
    // rounded corner beneath it.
    for (const QPointF c : {outer.topLeft(), outer.topRight(), outer.bottomLeft(), outer.bottomRight()})
        p.drawPolygon(starOutline(c, 8));
    p.restore();
}

void drawMedallion(QPainter& p, QPointF c)
{
    p.save();
    QRadialGradient halo(c, 95);
    halo.setColorAt(0.0, QColor(0xF3, 0xDE, 0xA4, 60));
    halo.setColorAt(1.0, QColor(0xF3, 0xDE, 0xA4, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, 95, 95);

    // Rays between the star's points.
    p.setPen(QPen(QColor(gold.red(), gold.green(), gold.blue(), 70), 0.8));
    // The 32 rays run every 11.25 degrees from radius 60 to 80. The star is drawn after them, so
    // its fill covers the part inside radius 62.
    for (int k = 0; k < 32; ++k) {
        const qreal a = qDegreesToRadians(11.25 * k);
        p.drawLine(c + QPointF(60 * qCos(a), 60 * qSin(a)), c + QPointF(80 * qCos(a), 80 * qSin(a)));
    }

    // The gradient spans the star's full height, ±62 about the centre.
    QLinearGradient fill(c - QPointF(0, 62), c + QPointF(0, 62));
    fill.setColorAt(0.0, QColor(0x1B, 0x33, 0x78));
    fill.setColorAt(1.0, QColor(0x08, 0x16, 0x40));
    p.setBrush(fill);
    p.setPen(QPen(gold, 2.0));
    p.drawPolygon(starOutline(c, 62));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(gold.red(), gold.green(), gold.blue(), 160), 1.0));
    p.drawPolygon(starOutline(c, 54));

    // Inner rosette: a ring of petals around a small star.
    p.setPen(QPen(paleGold, 1.0));
    p.drawEllipse(c, 40, 40);
    for (int k = 0; k < 16; ++k) {
        const qreal a = qDegreesToRadians(22.5 * k);
        const QPointF tip = c + QPointF(40 * qCos(a), 40 * qSin(a));
        QPainterPath petal;
        petal.moveTo(c + QPointF(14 * qCos(a), 14 * qSin(a)));
        // Each petal runs from radius 14 to the ring at 40. Its two quadratic curves bow 8 pixels
        // to either side of the ray at radius 26.
        const QPointF side(8 * qCos(a + M_PI / 2), 8 * qSin(a + M_PI / 2));
        const QPointF mid = c + QPointF(26 * qCos(a), 26 * qSin(a));
        petal.quadTo(mid + side, tip);
        petal.quadTo(mid - side, c + QPointF(14 * qCos(a), 14 * qSin(a)));
        p.setBrush(QColor(gold.red(), gold.green(), gold.blue(), 45));
        p.drawPath(petal);
    }
    // The centre star (radius 14) is drawn last, so it covers the petals' bases.
    p.setBrush(gold);
    p.setPen(Qt::NoPen);
    p.drawPolygon(starOutline(c, 14));
    p.setBrush(QColor(0x08, 0x16, 0x40));
    p.drawEllipse(c, 4.5, 4.5);
    p.restore();
}

// Text centred on x, with its baseline at y.
void drawCentred(QPainter& p, const QString& text, const QFont& font, qreal x, qreal y, const QBrush& brush,
                 bool shadow = true)
{
    p.save();
    p.setFont(font);
    const QFontMetricsF fm(font);
    // The advance is measured before the glyphs become a path, so the text is centred on x.
    // Filling a path lets a gradient brush colour the letters.
    const qreal w = fm.horizontalAdvance(text);
    QPainterPath path;
    path.addText(QPointF(x - w / 2, y), font, text);
    p.setPen(Qt::NoPen);
    // The shadow is offset 1.2 by 1.6 and drawn first, so the real text covers all of it but that
    // offset.
    if (shadow) {
        p.setBrush(QColor(0, 0, 0, 120));
        p.drawPath(path.translated(1.2, 1.6));
    }
    p.setBrush(brush);
    p.drawPath(path);
    p.restore();
}

void drawDivider(QPainter& p, qreal cx, qreal y, qreal halfWidth)
{
    p.save();
    QLinearGradient line(cx - halfWidth, y, cx + halfWidth, y);
    line.setColorAt(0.0, QColor(gold.red(), gold.green(), gold.blue(), 0));
    line.setColorAt(0.5, gold);
    line.setColorAt(1.0, QColor(gold.red(), gold.green(), gold.blue(), 0));
    p.setPen(QPen(QBrush(line), 1.0));
    // The two lines stop 9 pixels from the centre, leaving a gap around the 5-pixel-wide diamond.
    // The gradient fades them to transparent at both ends.
    p.drawLine(QPointF(cx - halfWidth, y), QPointF(cx - 9, y));
    p.drawLine(QPointF(cx + 9, y), QPointF(cx + halfWidth, y));
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    QPolygonF diamond{{cx, y - 4}, {cx + 5, y}, {cx, y + 4}, {cx - 5, y}};
    p.drawPolygon(diamond);
    p.restore();
}

}  // namespace

int main(int argc, char* argv[])
{
    // This must be set before QGuiApplication is made, so the tool needs no display. The
    // application object is still needed for fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Usage errors return 2 and write failures return 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-splash OUTPUT.jpg OUTPUT.bmp\n");
        return 2;
    }

    // RGB32 has no alpha to show through, and the background fills every pixel.
    QImage image(407, 395, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(0, 0, image.width(), image.height());
    const qreal cx = r.center().x();

    drawBackground(p, r);
    drawFrame(p, r);
    drawMedallion(p, QPointF(cx, 128));

    QFont title(QStringLiteral("Noto Kufi Arabic"));
    title.setPixelSize(40);
    title.setBold(true);
    // The gradient runs from 205 down to the baseline at 250, spanning the 40-pixel title.
    QLinearGradient goldText(0, 205, 0, 250);
    goldText.setColorAt(0.0, paleGold);
    goldText.setColorAt(1.0, gold);
    drawCentred(p, QStringLiteral("زلميران"), title, cx, 250, goldText);

    QFont subtitle(QStringLiteral("Noto Naskh Arabic"));
    subtitle.setPixelSize(23);
    subtitle.setBold(true);
    drawCentred(p, QStringLiteral("تلاوات القرآن الكريم"), subtitle, cx, 290, cream);

    drawDivider(p, cx, 308, 120);

    QFont latin(QStringLiteral("Noto Sans"));
    latin.setPixelSize(15);
    latin.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    // The 6-pixel letter spacing is counted after the last letter too. Shifting by half of it, 3
    // pixels, recentres the visible letters.
    drawCentred(p, QStringLiteral("ZELMIRAN"), latin, cx + 3, 334, QColor(0xA9, 0xBE, 0xEA), false);

    QFont credit(QStringLiteral("Noto Naskh Arabic"));
    credit.setPixelSize(15);
    drawCentred(p, QStringLiteral("برمجة ") + Brand::authorArabic, credit, cx, 366, QColor(0xC8, 0xD2, 0xEA), false);
    // Painting must end before the image is saved.
    p.end();

    const QString jpeg = QString::fromLocal8Bit(argv[1]);
    const QString bmp = QString::fromLocal8Bit(argv[2]);
    if (!image.save(jpeg, "JPEG", 92)) {
        std::fprintf(stderr, "make-splash: cannot write %s\n", argv[1]);
        return 1;
    }
    // The BMP is made from the JPEG as read back, not from image, so it carries the same decoded
    // pixels, artefacts included.
    const QImage decoded(jpeg, "JPEG");
    // RGB888 stores 24-bit pixels, dropping RGB32's unused fourth byte.
    if (decoded.isNull() || !decoded.convertToFormat(QImage::Format_RGB888).save(bmp, "BMP")) {
        std::fprintf(stderr, "make-splash: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
