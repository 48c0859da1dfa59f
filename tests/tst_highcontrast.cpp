// High contrast: with the system's colours taken (as the program does when
// Windows' high contrast is on), every window shows the system palette of
// Windows' High Contrast Black, measured from the pixels of each window: every
// fill the system's, every text readable on what is behind it, and the
// error flag and the rating in the system's highlight, apart from the text.

#include "testsupport.h"

#include "About.h"
#include "look.h"
#include "otForm.h"
#include "resultForm.h"
#include "timeForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QtTest>

#include <algorithm>

namespace {

// The system's colours as Windows' High Contrast Black gives them.
QPalette highContrastBlack()
{
    QPalette palette(Qt::white, Qt::black);
    const QColor black(Qt::black), white(Qt::white), cyan(26, 235, 255), green(63, 243, 63);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, black);
        palette.setColor(group, QPalette::WindowText, white);
        palette.setColor(group, QPalette::Base, black);
        palette.setColor(group, QPalette::Text, white);
        palette.setColor(group, QPalette::Button, black);
        palette.setColor(group, QPalette::ButtonText, white);
        palette.setColor(group, QPalette::Highlight, cyan);
        palette.setColor(group, QPalette::HighlightedText, black);
        palette.setColor(group, QPalette::Link, QColor(255, 255, 0));
        // The bevels' shades (ButtonHilight, ButtonLight, ButtonShadow, ButtonDkShadow).
        palette.setColor(group, QPalette::Light, white);
        palette.setColor(group, QPalette::Midlight, QColor(192, 192, 192));
        palette.setColor(group, QPalette::Dark, QColor(128, 128, 128));
        palette.setColor(group, QPalette::Mid, QColor(128, 128, 128));
        palette.setColor(group, QPalette::Shadow, white);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, green);
    palette.setColor(QPalette::Disabled, QPalette::Text, green);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, green);
    return palette;
}

QColor commonest(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    return QColor::fromRgb(std::max_element(counts.begin(), counts.end()).key());
}

// The contrast of a text with its background, from the pixels: the
// background is the commonest colour, the text's the third furthest from it
// (thin strokes keep their full colour in a few pixels only).
double textContrast(const QImage &image, QColor *background)
{
    *background = commonest(image);
    QList<double> ratios;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor pixel = image.pixelColor(x, y); pixel.rgb() != background->rgb())
                ratios << Look::Contrast(*background, pixel);
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    return ratios.size() >= 12 ? ratios[2] : 1.0;
}

// The window made and shown (the main window as at start-up, its chooser
// closed without a choice).
QWidget *shown(const QString &name)
{
    if (name == "main") {
        if (!frmMain->isVisible())
            showMainWindowWithoutDrill();
        return frmMain;
    }
    QWidget *window = name == "chooser"   ? static_cast<QWidget *>(frmDecision)
                      : name == "options" ? static_cast<QWidget *>(frmOtSet)
                      : name == "time"    ? static_cast<QWidget *>(frmTime)
                      : name == "result"  ? static_cast<QWidget *>(frmResult)
                                          : static_cast<QWidget *>(AboutBox);
    window->show();
    return window;
}

} // namespace

class TestHighContrast : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsInSystemColours_data();
    void windowsInSystemColours();
    void flagAndRatingStandOut_data();
    void flagAndRatingStandOut();
};

void TestHighContrast::initTestCase()
{
    QApplication::setPalette(highContrastBlack());
    Look::UseSystemColours(true);
}

void TestHighContrast::windowsInSystemColours_data()
{
    QTest::addColumn<QString>("window");
    for (const char *name : {"main", "chooser", "options", "time", "result", "about"})
        QTest::newRow(name) << QString(name);
}

void TestHighContrast::windowsInSystemColours()
{
    QFETCH(QString, window);
    QWidget *shown = ::shown(window);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const QImage picture = shown->grab().toImage();
    if (shown != frmMain)
        shown->hide();

    QCOMPARE(commonest(picture), QColor(Qt::black));
    // Whatever the design fills (panels, title strips, status texts), is
    // filled in the system's window colour; the marks stand apart (below).
    for (QWidget *control : shown->findChildren<QWidget *>()) {
        const bool marked = control->objectName() == "stFlagError" || control->objectName() == "stOption";
        if (!control->autoFillBackground() || marked || !control->isVisibleTo(shown))
            continue;
        const QRect place(control->mapTo(shown, QPoint(0, 0)), control->size());
        QVERIFY2(commonest(picture.copy(place)) == QColor(Qt::black), qPrintable(control->objectName()));
    }

    // Every box shows its edge on the window (3:1, as WCAG asks of a
    // control's bounds), all round.
    for (QLineEdit *box : shown->findChildren<QLineEdit *>()) {
        if (qobject_cast<QComboBox *>(box->parentWidget()))
            continue; // the box draws the edge
        const QImage edge = picture.copy(QRect(box->mapTo(shown, QPoint(0, 0)), box->size()));
        int seen = 0, all = 0;
        for (int y = 0; y < edge.height(); ++y)
            for (int x = 0; x < edge.width(); ++x)
                if (std::min({x, y, edge.width() - 1 - x, edge.height() - 1 - y}) < 2) {
                    ++all;
                    seen += Look::Contrast(edge.pixelColor(x, y), Qt::black) >= 3;
                }
        QVERIFY2(seen * 2 >= all,
                 qPrintable(QString("%1: %2 of %3 edge pixels show").arg(box->objectName()).arg(seen).arg(all)));
    }

    // Every text of the window, on what is drawn behind it.
    for (QWidget *control : shown->findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(control); label && label->pixmap().isNull())
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            text = button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(control))
            text = group->title();
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            text = edit->text();
        if (text.trimmed().isEmpty() || !control->isVisibleTo(shown))
            continue;
        const QRect place(control->mapTo(shown, QPoint(0, 0)), control->size());
        const int inset = qobject_cast<QAbstractButton *>(control) ? 4 : 0;
        QColor background;
        const double ratio = textContrast(picture.copy(place.adjusted(inset, inset, -inset, -inset)), &background);
        QVERIFY2(ratio >= 4.5, qPrintable(QString("%1 (%2): %3:1 on %4")
                                              .arg(control->objectName(), text)
                                              .arg(ratio, 0, 'f', 2)
                                              .arg(background.name())));
    }
}

void TestHighContrast::flagAndRatingStandOut_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("ordinary");
    QTest::newRow("error flag") << "main"
                                << "stFlagError"
                                << "stCorrRate";
    QTest::newRow("rating") << "result"
                            << "stOption"
                            << "stSpeed";
}

void TestHighContrast::flagAndRatingStandOut()
{
    QFETCH(QString, window);
    QFETCH(QString, marked);
    QFETCH(QString, ordinary);
    if (window == "result") {
        frmMain->speed = 135;
        frmMain->corrRate = 96;
        frmMain->timeLimit = 600;
        frmResult->ShowResult(1);
    }
    QWidget *shown = ::shown(window);
    auto *mark = child<QLabel>(shown, marked);
    auto *text = child<QLabel>(shown, ordinary);
    mark->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const QImage picture = shown->grab().toImage();
    if (shown != frmMain)
        shown->hide();

    QColor markBackground, textBackground;
    const QRect markPlace(mark->mapTo(shown, QPoint(0, 0)), mark->size());
    const QRect textPlace(text->mapTo(shown, QPoint(0, 0)), text->size());
    QVERIFY(textContrast(picture.copy(markPlace), &markBackground) >= 4.5);
    QVERIFY(textContrast(picture.copy(textPlace), &textBackground) >= 4.5);
    QCOMPARE(markBackground, QColor(26, 235, 255)); // the system's highlight
    QCOMPARE(textBackground, QColor(Qt::black));
}

QTEST_MAIN(TestHighContrast)
#include "tst_highcontrast.moc"
