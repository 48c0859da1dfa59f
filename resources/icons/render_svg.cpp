// Renders an SVG to PNG files at build time, so that the program and its
// package carry the pixels without drawing them at run time: the window icon
// at the sizes an X11 frame is given, the hicolor theme's bitmap sizes, and
// any other picture a build wants from an SVG. Qt Svg draws it, antialiased,
// stretched to each size, on a transparent background.
//
//   render_svg IMAGE.svg OUTPUT.png SIZE...
//
// A SIZE is N (N x N pixels) or WxH. With several sizes, OUTPUT names each
// file with "{size}" where the size goes ("icon-{size}.png" writes
// icon-16.png, icon-61x53.png, ...).

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cstdio>
#include <optional>

namespace {

std::optional<QSize> parseSize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,4})(?:x([0-9]{1,4}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.hasCaptured(2) ? match.captured(2).toInt() : width;
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return std::nullopt;
    return QSize(width, height);
}

bool render(QSvgRenderer &renderer, const QSize &size, const QString &target)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    QImageWriter writer(target, "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "render_svg: cannot write %s: %s\n", qPrintable(target), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // No display is needed to draw into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_svg IMAGE.svg OUTPUT.png SIZE...\n"
                             "  SIZE is N or WxH; with several sizes OUTPUT holds {size}\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString placeholder = QStringLiteral("{size}");
    if (argc > 4 && !output.contains(placeholder)) {
        std::fprintf(stderr, "render_svg: several sizes need {size} in the output name\n");
        return 2;
    }
    QList<QSize> sizes;
    for (int i = 3; i < argc; ++i) {
        const std::optional<QSize> size = parseSize(QString::fromLocal8Bit(argv[i]));
        if (!size) {
            std::fprintf(stderr, "render_svg: bad size '%s'\n", argv[i]);
            return 2;
        }
        sizes << *size;
    }

    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_svg: cannot read %s\n", qPrintable(source));
        return 1;
    }
    for (int i = 0; i < sizes.size(); ++i) {
        QString target = output;
        target.replace(placeholder, QString::fromLocal8Bit(argv[3 + i]));
        if (!render(renderer, sizes.at(i), target))
            return 1;
    }
    return 0;
}
