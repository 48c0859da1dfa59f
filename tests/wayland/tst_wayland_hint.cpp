// Under Wayland the compositor, not the program, places windows: the NumLock
// hint must still come up, beside its box, in the compositor's own picture of
// the screen. Run under a compositor of its own by under_weston.py (CTest:
// wayland_numlock_hint); skips without one. With MORAVEL_SHOTS naming a
// folder, the compositor's picture with the hint is left there.

#include "testsupport.h"

#include "clock.h"
#include "look.h"
#include "numlockhint.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

// The compositor's picture of its output (the screenshooter it offers under --debug).
QImage compositorPicture()
{
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(15000) || shooter.exitCode() != 0) {
        qWarning("weston-screenshooter: %s", shooter.readAllStandardError().constData());
        return {};
    }
    const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    return shots.size() == 1 ? QImage(folder.filePath(shots.first())).convertToFormat(QImage::Format_RGB32) : QImage();
}

// Where the picture holds pixels of exactly that colour.
QRect extentOf(const QImage &picture, QColor colour)
{
    const QRgb wanted = colour.rgb();
    QRect extent;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] | 0xff000000) == (wanted | 0xff000000))
                extent |= QRect(x, y, 1, 1);
    }
    return extent;
}

} // namespace

class TestWaylandHint : public TestCase
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestRun::isolate(TestRun::Platform::System);
        // Only the compositor that under_weston.py started, never a person's
        // own session; its socket, as a full path, outlives the run's own
        // runtime folder.
        const bool ownCompositor = qEnvironmentVariableIsSet("MORAVEL_WESTON_RUNTIME")
                                   && QDir::isAbsolutePath(qEnvironmentVariable("WAYLAND_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", ownCompositor ? "wayland" : "offscreen");
        // The headless compositor has no seat, and Qt's Wayland text input
        // takes one for granted (a key release crashes it); the boxes turn the
        // input method off anyway.
        qputenv("QT_IM_MODULE", "none");
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hintComesUpBesideItsBox();
};

void TestWaylandHint::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        QSKIP("no Wayland compositor (run under under_weston.py)");
    freshConfigHome();
    CreateForms();
    ModalCatcher catcher([](QWidget *modal) {
        if (modal != frmDecision)
            return false;
        frmDecision->reject();
        return true;
    });
    frmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    QTRY_COMPARE(child<QLabel>(frmMain, QStringLiteral("stCorrRate"))->text(), QStringLiteral("正确率:0%"));
}

void TestWaylandHint::cleanupTestCase()
{
    if (frmMain)
        DestroyForms();
}

void TestWaylandHint::hintComesUpBesideItsBox()
{
    Clock::freeze(1000000);
    frmMain->StartTest();
    QLineEdit *entry = box(QStringLiteral("edtNum2"));
    entry->setFocus();
    const QImage before = compositorPicture();
    QVERIFY(!before.isNull());
    const QColor tipColour = QToolTip::palette().color(QPalette::ToolTipBase);
    QVERIFY2(extentOf(before, tipColour).isEmpty(), "the hint's colour is on the screen before the hint");

    QTest::keyClick(frmMain->windowHandle(), Qt::Key_Left, Qt::KeypadModifier);
    QLabel *hint = shownHint();
    QVERIFY(hint);
    QTRY_VERIFY(hint->windowHandle() && hint->windowHandle()->isExposed());

    // In the compositor's picture: the hint's face, placed against the drill
    // area as the program placed it.
    QImage after;
    QRect hintSeen;
    QTRY_VERIFY_WITH_TIMEOUT((after = compositorPicture(), hintSeen = extentOf(after, tipColour), !hintSeen.isEmpty()),
                             10000);
    if (const QString shots = qEnvironmentVariable("MORAVEL_SHOTS"); !shots.isEmpty())
        after.save(shots + QStringLiteral("/wayland-hint.png"));
    const QRect areaSeen = extentOf(after, Look::DrillArea);
    auto *area = frmMain->findChild<QWidget *>(QStringLiteral("Panel1"));
    const QPoint offset = areaSeen.topLeft() - onScreen(area).topLeft(); // program's screen to compositor's
    const QRect hintPlaced = hint->geometry().translated(offset);
    const QString seen = QStringLiteral("hint seen at %1,%2 %3x%4, placed at %5,%6 %7x%8")
                             .arg(hintSeen.x())
                             .arg(hintSeen.y())
                             .arg(hintSeen.width())
                             .arg(hintSeen.height())
                             .arg(hintPlaced.x())
                             .arg(hintPlaced.y())
                             .arg(hintPlaced.width())
                             .arg(hintPlaced.height());
    QVERIFY2(qAbs(hintSeen.left() - hintPlaced.left()) <= 3 && qAbs(hintSeen.top() - hintPlaced.top()) <= 3
                 && qAbs(hintSeen.width() - hintPlaced.width()) <= 6
                 && qAbs(hintSeen.height() - hintPlaced.height()) <= 6,
             qPrintable(seen));
    const QRect boxSeen = onScreen(entry).translated(offset);
    QVERIFY2(qAbs(hintSeen.top() - boxSeen.bottom()) < 8 || qAbs(hintSeen.bottom() - boxSeen.top()) < 8,
             qPrintable(seen));
}

QTEST_MAIN(TestWaylandHint)
#include "tst_wayland_hint.moc"
