// The About box: its texts and emblem, Enter and Esc, centring on the first
// showing only, and its contact links.

#include "windowchecks.h"

#include "About.h"
#include "application.h"
#include "mainForm.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

class TestAbout : public WindowTestCase
{
    Q_OBJECT

public:
    // clang-format off
    TestAbout()
        : WindowTestCase({.title = "关于",
                          .places = {{"panel",  "Panel1",      QRect(8, 8, 281, 153)},
                                     {"emblem", "ProgramIcon", QRect(16, 16, 65, 57)},
                                     {"ok",     "OKButton",    QRect(111, 164, 75, 25)}}})
    {
    }
    // clang-format on

protected:
    QWidget *window() const override { return AboutBox; }

private slots:
    void aboutTexts();
    void aboutEnterClosesAndEscapeDoesNot();
    void aboutCentredOnFirstShowingOnly();
    void linksOpenContactUrls_data();
    void linksOpenContactUrls();
    void handCursorOverLinks_data();
    void handCursorOverLinks();
};

void TestAbout::aboutTexts()
{
    QCOMPARE(AboutBox->windowTitle(), QString("关于"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText4")->text(), QString("软件名称：Moravel"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText5")->text(), QString("软件版本：1.3"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText1")->text(), "作者: " + QString::fromUtf8(MORAVEL_AUTHOR));
    AboutBox->show(); // the emblem is drawn when the box opens
    const QPixmap emblem = child<QLabel>(AboutBox, "ProgramIcon")->pixmap();
    AboutBox->hide();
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
    contactLinkRows();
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
