// Qt's own texts (the buttons of its message boxes) in the desktop's
// language: Hong Kong and Macau read Qt's Traditional Chinese, the other
// Chinese locales its Simplified Chinese.

#include "testsupport.h"

#include "application.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

QString okButtonText()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Moravel"), QStringLiteral("请确定你的输入是否合法!"),
                    QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}

const QString Traditional = QStringLiteral("確定");
const QString Simplified = QStringLiteral("确定");

} // namespace

class TestQtTexts : public TestCase
{
    Q_OBJECT

private slots:
    void cleanup();

    void okButton_data();
    void okButton();
    void everyChineseLocale_data();
    void everyChineseLocale();
    void laterLocaleReplacesEarlier();
    void entryBoxMenu_data();
    void entryBoxMenu();
};

void TestQtTexts::cleanup()
{
    Application::InstallQtTranslations(QLocale::c());
}

void TestQtTexts::okButton_data()
{
    QTest::addColumn<QString>("locale"); // as the desktop names it
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("Hong Kong: Traditional") << "zh_HK" << Traditional;
    QTest::newRow("Macau: Traditional")     << "zh_MO" << Traditional;
    QTest::newRow("Taiwan: Traditional")    << "zh_TW" << Traditional;
    QTest::newRow("mainland: Simplified")   << "zh_CN" << Simplified;
    QTest::newRow("Singapore: Simplified")  << "zh_SG" << Simplified;
    QTest::newRow("Korean")                 << "ko_KR" << "확인";
    QTest::newRow("German")                 << "de_DE" << "OK";
    QTest::newRow("English")                << "en_US" << "OK";
    QTest::newRow("C")                      << "C"     << "OK";
    // clang-format on
}

void TestQtTexts::okButton()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    Application::InstallQtTranslations(QLocale(locale));
    QCOMPARE(okButtonText(), expected);
}

void TestQtTexts::everyChineseLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::Chinese, QLocale::AnyScript, QLocale::AnyTerritory))
        QTest::newRow(qPrintable(locale.name() + u' ' + QLocale::scriptToString(locale.script())))
            << locale << (locale.script() == QLocale::TraditionalHanScript ? Traditional : Simplified);
}

// Whatever the territory, Traditional characters read Qt's Traditional
// Chinese and Simplified ones its Simplified Chinese; none is left English.
void TestQtTexts::everyChineseLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QVERIFY(Application::InstallQtTranslations(locale));
    QCOMPARE(okButtonText(), expected);
}

void TestQtTexts::laterLocaleReplacesEarlier()
{
    QVERIFY(Application::InstallQtTranslations(QLocale(QStringLiteral("zh_CN"))));
    QVERIFY(Application::InstallQtTranslations(QLocale(QStringLiteral("zh_HK"))));
    QCOMPARE(okButtonText(), Traditional);
    QVERIFY(!Application::InstallQtTranslations(QLocale::c()));
    QCOMPARE(okButtonText(), QStringLiteral("OK"));
}

void TestQtTexts::entryBoxMenu_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("expected"); // paste, select all

    // clang-format off
    QTest::newRow("mainland") << "zh_CN" << QStringList{"粘贴(&P)", "全选"};
    QTest::newRow("Taiwan")   << "zh_TW" << QStringList{"貼上(&P)", "全部選擇"};
    QTest::newRow("English")  << "en_US" << QStringList{"&Paste", "Select All"};
    // clang-format on
}

// The entry boxes' context menu (right click) speaks the desktop's language
// too: the carried translations keep more than the buttons.
void TestQtTexts::entryBoxMenu()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);
    Application::InstallQtTranslations(QLocale(locale));
    QLineEdit box;
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text().section(u'\t', 0, 0);
    for (const QString &text : expected)
        QVERIFY2(texts.contains(text), qPrintable(texts.join(u'|')));
}

QTEST_MAIN(TestQtTexts)
#include "tst_qttexts.moc"
