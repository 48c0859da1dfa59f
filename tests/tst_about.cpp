// The About box: its texts and emblem, Enter and Esc, centring on the first
// showing only, and its contact links, by mouse and by keyboard.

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
    void tabStops_data();
    void tabStops();
    void linksOpenByKeyboard_data();
    void linksOpenByKeyboard();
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

void TestAbout::tabStops_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("round");

    // The links come first, as the panel that holds them does; the box
    // still opens on 确定.
    QTest::newRow("Tab") << false << QStringList{"StaticText2", "StaticText3", "OKButton"};
    QTest::newRow("Shift+Tab") << true << QStringList{"StaticText3", "StaticText2", "OKButton"};
}

void TestAbout::tabStops()
{
    QFETCH(bool, backwards);
    QFETCH(QStringList, round);

    QStringList reached;
    QString first;
    bool ran = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != AboutBox || ran)
            return modal == AboutBox;
        ran = true;
        if (QTest::qWaitForWindowActive(AboutBox)) {
            first = QApplication::focusWidget()->objectName();
            reached = focusRound(AboutBox, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        typeKey(AboutBox, Qt::Key_Return); // back on 确定, Enter closes the box
        return true;
    });
    AboutBox->exec();
    QCOMPARE(first, QString("OKButton"));
    QCOMPARE(reached, round);
    QVERIFY(!AboutBox->isVisible());
}

void TestAbout::linksOpenByKeyboard_data()
{
    keyboardLinkRows();
}

void TestAbout::linksOpenByKeyboard()
{
    QFETCH(QString, link);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, url);

    frmMain->mode = 1;
    bool ran = false, passed = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != AboutBox || ran)
            return modal == AboutBox;
        ran = true;
        checkLinkOpensByKey(AboutBox, link, key, modifiers, url);
        passed = !QTest::currentTestFailed();
        AboutBox->close();
        return true;
    });
    AboutBox->exec();
    QVERIFY(passed);
    QCOMPARE(frmMain->mode, 1);
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
