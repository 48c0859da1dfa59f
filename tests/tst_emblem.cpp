// The About box's emblem on a screen with two device pixels per pixel: drawn
// for the screen's pixels, so it is as sharp as the texts beside it, and only
// when the box opens.

#include "testsupport.h"

#include "About.h"
#include "mainForm.h"

#include <QLabel>
#include <QtTest>

class TestEmblem : public TestCase
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestCase::initMain();
        // Before the application exists: the scale of every screen.
        qputenv("QT_SCALE_FACTOR", "2");
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void emblemIsDrawnForTheScreensPixels();
};

void TestEmblem::initTestCase()
{
    freshConfigHome();
    CreateForms();
}

void TestEmblem::cleanupTestCase()
{
    DestroyForms();
}

void TestEmblem::emblemIsDrawnForTheScreensPixels()
{
    QCOMPARE(AboutBox->devicePixelRatioF(), 2.0);
    auto *icon = AboutBox->findChild<QLabel *>("ProgramIcon");
    QVERIFY(icon->pixmap().isNull()); // nothing drawn before the box opens

    AboutBox->show();
    const QPixmap emblem = icon->pixmap();
    AboutBox->hide();
    QCOMPARE(emblem.deviceIndependentSize().toSize(), QSize(61, 53));
    QCOMPARE(emblem.size(), QSize(122, 106));
    // The icon's edge is drawn at device-pixel resolution: between the box's
    // colour at the left and the icon's inside, some device pixels lie in a
    // column that a picture of 61 pixels stretched to 122 would repeat.
    const QImage image = emblem.toImage();
    int sharpEdges = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); x += 2)
            if (image.pixel(x, y) != image.pixel(x + 1, y))
                ++sharpEdges;
    QVERIFY2(sharpEdges > 100, qPrintable(QString::number(sharpEdges)));
}

QTEST_MAIN(TestEmblem)

#include "tst_emblem.moc"
