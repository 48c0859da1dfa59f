// Renders the window icon from its SVG at the sizes an X11 frame is given
// (Qt hands a scalable icon over at 16, 32, 64 and 128 pixels), so that the
// program sets the same pixels without loading Qt Svg and a font at run time.
//
//   render_window_icon ICON.svg OUTDIR    writes OUTDIR/moravel-<size>.png
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_window_icon ICON.svg OUTDIR\n");
        return 2;
    }
    const QIcon icon(QString::fromLocal8Bit(argv[1]));
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    for (int size : {16, 32, 64, 128}) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        const QString path = folder.filePath(QStringLiteral("moravel-%1.png").arg(size));
        if (image.size() != QSize(size, size) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "render_window_icon: cannot render %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
