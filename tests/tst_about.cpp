// The About box: its texts and emblem, Enter and Esc, centring on the first
// showing only, and its contact links.

#include "windowchecks.h"

#include "About.h"
#include "mainForm.h"
#include "platform/application.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void everyControlHasAName();
    void windowFrame();

    void aboutTexts();
    void aboutEnterClosesAndEscapeDoesNot();
    void aboutCentredOnFirstShowingOnly();
    void linksOpenContactUrls_data();
    void linksOpenContactUrls();
    void handCursorOverLinks_data();
    void handCursorOverLinks();
};

void TestAbout::initTestCase()
{
    Application::InstallFontSubstitutes();
}

void TestAbout::init()
{
    freshConfigHome();
    CreateForms();
}

void TestAbout::cleanup()
{
    DestroyForms();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestAbout::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // screen position of the window's client area, else within the window

    // clang-format off
    QTest::newRow("panel")  << "Panel1"      << QRect(8, 8, 281, 153);
    QTest::newRow("emblem") << "ProgramIcon" << QRect(16, 16, 65, 57);
    QTest::newRow("ok")     << "OKButton"    << QRect(111, 164, 75, 25);
    // clang-format on
}

void TestAbout::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    checkPlacement(AboutBox, name, geometry);
}

void TestAbout::everyControlHasAName()
{
    checkEveryControlHasAName(AboutBox, true);
}

void TestAbout::windowFrame()
{
    checkWindowFrame(AboutBox, false, "关于");
}

void TestAbout::aboutTexts()
{
    QCOMPARE(AboutBox->windowTitle(), QString("关于"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText4")->text(), QString("软件名称：Moravel"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText5")->text(), QString("软件版本：1.3"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText1")->text(), "作者: " + QString::fromUtf8(MORAVEL_AUTHOR));
    const QPixmap emblem = child<QLabel>(AboutBox, "ProgramIcon")->pixmap();
    QCOMPARE(emblem.size(), QSize(61, 53));
    QVERIFY(child<QLabel>(AboutBox, "ProgramIcon")->hasScaledContents());
    // Drawn, not blank: the middle of the emblem differs from the box's colour.
    QVERIFY(emblem.toImage().pixelColor(30, 26) != QColor(238, 238, 238));
    for (const char *name : {"StaticText1", "StaticText2", "StaticText3", "StaticText4", "StaticText5"}) {
        auto *text = child<QLabel>(AboutBox, name);
        QVERIFY2(text->width() >= text->fontMetrics().horizontalAdvance(text->text()), name);
    }
}

void TestAbout::aboutEnterClosesAndEscapeDoesNot()
{
    for (int showing = 1; showing <= 2; ++showing) {
        int step = 0;
        bool openAfterEscape = false;
        ModalCatcher catcher([&](QWidget *modal) {
            if (modal != AboutBox)
                return false;
            if (step++ == 0) {
                typeKey(AboutBox, Qt::Key_Escape);
            } else {
                openAfterEscape = AboutBox->isVisible();
                typeKey(AboutBox, Qt::Key_Return);
            }
            return true;
        });
        AboutBox->exec();
        QVERIFY(openAfterEscape);
        QVERIFY(!AboutBox->isVisible());
    }
}

void TestAbout::aboutCentredOnFirstShowingOnly()
{
    QPoint firstCentre;
    const QPoint movedTo(40, 50);
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != AboutBox)
            return false;
        if (firstCentre.isNull()) {
            firstCentre = AboutBox->geometry().center();
            AboutBox->move(movedTo); // the user moves the box
        }
        AboutBox->close();
        return true;
    });
    AboutBox->exec();
    const QPoint screenCentre = AboutBox->screen()->geometry().center();
    QVERIFY2((firstCentre - screenCentre).manhattanLength() <= 2,
             qPrintable(QString("%1,%2").arg(firstCentre.x()).arg(firstCentre.y())));
    AboutBox->exec();
    QCOMPARE(AboutBox->pos(), movedTo);
}

void TestAbout::linksOpenContactUrls_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("url");

    // clang-format off
    QTest::newRow("mail") << "StaticText2" << "Email: " + QString::fromUtf8(MORAVEL_EMAIL) << expectedMailUrl();
    QTest::newRow("web")  << "StaticText3" << "网址: " + QString::fromUtf8(MORAVEL_WEB)    << expectedWebUrl();
    // clang-format on
}

void TestAbout::linksOpenContactUrls()
{
    QFETCH(QString, link);
    QFETCH(QString, caption);
    QFETCH(QByteArray, url);

    frmMain->mode = 1;
    checkLinkOpens(AboutBox, link, caption, url);
    QCOMPARE(frmMain->mode, 1);
}

void TestAbout::handCursorOverLinks_data()
{
    QTest::addColumn<QString>("otherControl"); // a control that leaves the cursor alone

    QTest::newRow("emblem") << "ProgramIcon";
    QTest::newRow("outside the panel") << "OKButton";
}

void TestAbout::handCursorOverLinks()
{
    QFETCH(QString, otherControl);
    checkHandCursorOverLinks(AboutBox, "Panel1", otherControl);
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
