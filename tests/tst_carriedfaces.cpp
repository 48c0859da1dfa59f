// The program carries cuts of its two faces. The ordinary one must hold
// every character of the texts the windows set in it, Qt's own Chinese
// texts among them, and both must draw exactly as the installed faces they
// were cut from.

#include "testsupport.h"

#include "About.h"
#include "application.h"
#include "decisionForm.h"
#include "look.h"
#include "mainForm.h"
#include "otForm.h"
#include "resultForm.h"
#include "timeForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QRawFont>
#include <QTranslator>
#include <QtTest>

class TestCarriedFaces : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowTextsAreInTheSansCut();
    void qtChineseTextsAreInTheSansCut();
    void cutsDrawLikeTheInstalledFaces_data();
    void cutsDrawLikeTheInstalledFaces();

private:
    QRawFont m_sans;
};

void TestCarriedFaces::initTestCase()
{
    freshConfigHome();
    Application::InstallFontSubstitutes();
    m_sans = carriedFace(QStringLiteral(":/fonts/sans.ttf"));
    QVERIFY(m_sans.isValid());
    QCOMPARE(m_sans.familyName(), QStringLiteral("Moravel Sans"));
    CreateForms();
    // The cut is what the windows draw with, even where the whole face is installed.
    QCOMPARE(QFontInfo(frmMain->font()).family(), QStringLiteral("Moravel Sans"));
}

void TestCarriedFaces::cleanupTestCase()
{
    DestroyForms();
}

void TestCarriedFaces::windowTextsAreInTheSansCut()
{
    const QList<QWidget *> windows{frmMain, frmDecision, frmOtSet, frmResult, frmTime, AboutBox};
    int checked = 0;
    for (QWidget *window : windows) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget->font().family() != Look::SansSerif)
                continue;
            QStringList texts;
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts << label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                texts << button->text();
            else if (auto *group = qobject_cast<QGroupBox *>(widget))
                texts << group->title();
            else if (auto *box = qobject_cast<QComboBox *>(widget))
                for (int i = 0; i < box->count(); ++i)
                    texts << box->itemText(i);
            for (const QString &text : std::as_const(texts)) {
                if (text.isEmpty())
                    continue;
                ++checked;
                QVERIFY2(lackingCharacters(m_sans, text).isEmpty(),
                         qPrintable(widget->objectName() + ": " + text + " lacks " + lackingCharacters(m_sans, text)));
            }
        }
    }
    QVERIFY2(checked > 40, qPrintable(QString::number(checked))); // every window has its texts
}

void TestCarriedFaces::qtChineseTextsAreInTheSansCut()
{
    QTranslator translator;
    QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&translator);
    QStringList texts;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Moravel"), QString(), QMessageBox::Ok);
    texts << box.button(QMessageBox::Ok)->text();
    const auto entry = std::make_unique<QLineEdit>(QStringLiteral("12.3"));
    const std::unique_ptr<QMenu> menu(entry->createStandardContextMenu());
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    QCoreApplication::removeTranslator(&translator);
    QVERIFY2(texts.size() >= 7, qPrintable(texts.join(' ')));
    for (const QString &text : std::as_const(texts))
        QVERIFY2(lackingCharacters(m_sans, text).isEmpty(),
                 qPrintable(text + " lacks " + lackingCharacters(m_sans, text)));
    QVERIFY2(texts.first().contains(QStringLiteral("确定")), qPrintable(texts.first()));
}

void TestCarriedFaces::cutsDrawLikeTheInstalledFaces_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("text");

    const QString sansText = QStringLiteral("软件名称作者开发确定 0.6 49.2 Email");
    QTest::newRow("sans 11") << "Moravel Sans"
                             << "WenQuanYi Zen Hei" << 11 << false << sansText;
    QTest::newRow("sans 16 bold") << "Moravel Sans"
                                  << "WenQuanYi Zen Hei" << 16 << true << sansText;
    QTest::newRow("sans 24") << "Moravel Sans"
                             << "WenQuanYi Zen Hei" << 24 << false << sansText;
    const QString clericalText = QStringLiteral("剩余时间:600 秒 击键速度:0/分 Moravel");
    QTest::newRow("clerical 19") << "Moravel Clerical"
                                 << "AR PL UKai CN" << 19 << false << clericalText;
    QTest::newRow("clerical 27") << "Moravel Clerical"
                                 << "AR PL UKai CN" << 27 << false << QStringLiteral("请选择:");
    QTest::newRow("clerical 37 bold") << "Moravel Clerical"
                                      << "AR PL UKai CN" << 37 << true << clericalText;
}

void TestCarriedFaces::cutsDrawLikeTheInstalledFaces()
{
    QFETCH(QString, cut);
    QFETCH(QString, installed);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QString, text);
    if (QFontInfo(QFont(installed)).family() != installed)
        QSKIP(qPrintable(installed + " is not installed here"));
    const auto draw = [&](const QString &family) {
        QFont font = Look::Face(family, pixels, bold);
        QImage image(pixels * text.size(), pixels * 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        return image;
    };
    const QImage fromCut = draw(cut);
    QCOMPARE(QFontInfo(Look::Face(cut, pixels, bold)).family(), cut);
    QVERIFY(fromCut != draw(QStringLiteral("DejaVu Serif"))); // it draws at all
    QVERIFY(fromCut == draw(installed));
}

QTEST_MAIN(TestCarriedFaces)
#include "tst_carriedfaces.moc"
