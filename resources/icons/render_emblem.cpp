// Renders the About box's emblem from the program's SVG icon at build time,
// for screens of several device-pixel ratios, so that the program draws it
// without Qt Svg (which is not to be had on every platform the program is
// built for): a 61 x 53 picture of the icon on the box's colour, the icon
// 53 pixels wide, 4 in from the left.
//
//   render_emblem ICON.svg OUTDIR PERCENT...   writes OUTDIR/emblem-<percent>.png
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_emblem ICON.svg OUTDIR PERCENT...\n");
        return 2;
    }
    QSvgRenderer icon(QString::fromLocal8Bit(argv[1]));
    if (!icon.isValid()) {
        std::fprintf(stderr, "render_emblem: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const QColor dialogFace(238, 238, 238); // the box's colour (look.h)
    for (int i = 3; i < argc; ++i) {
        const int percent = QString::fromLatin1(argv[i]).toInt();
        const qreal ratio = percent / 100.0;
        QImage emblem(QSize(61, 53) * ratio, QImage::Format_RGB888);
        emblem.setDevicePixelRatio(ratio);
        emblem.fill(dialogFace);
        QPainter painter(&emblem);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.render(&painter, QRectF(4, 0, 53, 53));
        painter.end();
        const QString path = folder.filePath(QStringLiteral("emblem-%1.png").arg(percent));
        if (percent <= 0 || !emblem.save(path, "PNG")) {
            std::fprintf(stderr, "render_emblem: cannot render %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
