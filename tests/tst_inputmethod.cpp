// The boxes that the designed layout gives a named input method keep the
// desktop's input method out: with the focus in one of them, Qt tells the
// input method (ibus, fcitx) that the focused object takes no input-method
// text, so keys arrive as the keyboard layout types them. So do the options
// dialog's two number boxes: a full-width "３０" typed there would break
// every later drill start.

#include "testsupport.h"

#include "application.h"
#include "otForm.h"
#include "timeForm.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QtTest>

namespace {

// What the input method asks the focused object before it acts on a key.
bool takesInputMethod(QObject *object)
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(object, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool focusTakesInputMethod()
{
    QObject *focus = QGuiApplication::focusObject();
    return focus && takesInputMethod(focus);
}

void focus(QWidget *window, QWidget *box)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
}

} // namespace

class TestInputMethod : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void drillBoxes_data();
    void drillBoxes();
    void lengthBox();
    void optionsNumberBoxes();
};

void TestInputMethod::initTestCase()
{
    Application::InstallFontSubstitutes();
}

void TestInputMethod::init()
{
    freshConfigHome();
    CreateForms();
}

void TestInputMethod::cleanup()
{
    DestroyForms();
}

void TestInputMethod::drillBoxes_data()
{
    QTest::addColumn<QString>("name");
    for (int n = 1; n <= 5; ++n) {
        QTest::newRow(qPrintable(QStringLiteral("target %1").arg(n))) << QStringLiteral("edtRONum%1").arg(n);
        QTest::newRow(qPrintable(QStringLiteral("entry %1").arg(n))) << QStringLiteral("edtNum%1").arg(n);
    }
}

void TestInputMethod::drillBoxes()
{
    QFETCH(QString, name);
    showMainWindowWithoutDrill();
    auto *box = child<QLineEdit>(frmMain, name);
    focus(frmMain, box);
    QVERIFY(!focusTakesInputMethod());

    // Keys still reach the box as themselves, letters included.
    if (!box->isReadOnly()) {
        typeKey(frmMain, Qt::Key_4, Qt::KeypadModifier);
        typeKey(frmMain, Qt::Key_A);
        QCOMPARE(box->text(), QStringLiteral("4a"));
    }
}

void TestInputMethod::lengthBox()
{
    bool seen = false;
    bool takes = true;
    // The combo box is the focused object while its text is typed in (the
    // line edit's focus proxy); it is asked directly, as an offscreen modal
    // dialog does not always get the focus.
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmTime)
            return false;
        auto *length = child<QComboBox>(frmTime, QStringLiteral("cbxTime"));
        seen = length->lineEdit()->focusProxy() == length;
        takes = takesInputMethod(length);
        frmTime->reject();
        return true;
    });
    frmTime->exec();
    QVERIFY(seen);
    QVERIFY(!takes);
}

void TestInputMethod::optionsNumberBoxes()
{
    QStringList taking;
    int asked = 0;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmOtSet)
            return false;
        for (const char *name : {"edtTimeTest", "edtTimeDelay"}) {
            auto *box = child<QLineEdit>(frmOtSet, QString::fromLatin1(name));
            ++asked;
            if (takesInputMethod(box))
                taking << QString::fromLatin1(name);
        }
        frmOtSet->reject();
        return true;
    });
    frmOtSet->exec();
    QCOMPARE(asked, 2);
    QCOMPARE(taking, QStringList());
}

QTEST_MAIN(TestInputMethod)
#include "tst_inputmethod.moc"
