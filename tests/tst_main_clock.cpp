// The main window's clock in every locale Qt knows: the time of day, to the
// second, with every field formatted, no time zone, and room for it between
// the clock's place and the window's right edge in its face and size.

#include "testsupport.h"

#include "application.h"
#include "clock.h"
#include "convert.h"
#include "mainForm.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

const QDate Day(2026, 12, 17);

// Every hour that changes the marker or the number of digits, with minutes
// and seconds that hold every digit in every place.
QList<QTime> sampleTimes()
{
    QList<QTime> times;
    for (int hour : {0, 1, 9, 10, 11, 12, 13, 20, 21, 22, 23})
        for (int both : {0, 6, 10, 17, 22, 28, 33, 39, 44, 48, 55, 59})
            times << QTime(hour, both, both);
    return times;
}

// The letters a clock may show: those of the locale's morning and afternoon
// markers and of the quoted words in its time formats. Any other Latin
// letter is a pattern letter left unformatted, or a zone's name.
QSet<QChar> lettersAllowed(const QLocale &locale)
{
    QString words = locale.amText() + locale.pmText();
    words += words.toUpper() + words.toLower();
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        auto matches = quoted.globalMatch(locale.timeFormat(type));
        while (matches.hasNext())
            words += matches.next().captured(1);
    }
    QSet<QChar> letters;
    for (QChar c : words)
        letters.insert(c);
    return letters;
}

QString latinLettersOutside(const QString &text, const QSet<QChar> &allowed)
{
    QString found;
    for (QChar c : text)
        if (((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) && !allowed.contains(c))
            found += c;
    return found;
}

} // namespace

class TestClock : public TestCase
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Whether the clock fits depends on the system's faces, which under
        // Wine only its own platform reaches (a static Qt's offscreen platform
        // has none).
#ifdef Q_OS_WIN
        TestRun::isolate(TestRun::Platform::System);
#else
        TestRun::isolate();
#endif
        // A zone whose name is letters, so that a name left in the clock shows
        // (under Wine CTest gives it: Wine reads it only as it starts).
        qputenv("TZ", "Asia/Taipei");
    }

private slots:
    void initTestCase();
    void cleanup();

    void clockInEveryLocale_data();
    void clockInEveryLocale();
    void formsShown_data();
    void formsShown();
};

void TestClock::initTestCase()
{
    freshConfigHome();
    Application::InstallFontSubstitutes();
}

void TestClock::cleanup()
{
    QLocale::setDefault(QLocale::system());
    Clock::setWallClock(QDateTime::currentMSecsSinceEpoch());
}

void TestClock::clockInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        QTest::newRow(qPrintable(locale.name() + u' ' + QLocale::scriptToString(locale.script()))) << locale;
}

// The window made in the locale, its clock set through the day.
void TestClock::clockInEveryLocale()
{
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    TfrmMain window;
    auto *clock = child<QLabel>(&window, QStringLiteral("stSysTime"));
    const int left = clock->mapTo(&window, QPoint(0, 0)).x();
    QCOMPARE(left, 476);
    const QFontMetrics metrics(clock->font());
    const QSet<QChar> allowed = lettersAllowed(locale);

    QHash<QString, QTime> seen;
    for (const QTime &time : sampleTimes()) {
        const QDateTime moment(Day, time);
        Clock::setWallClock(moment.toMSecsSinceEpoch() + 100);
        window.Timer2Timer();
        const QString text = clock->text();
        const QString at = time.toString(QStringLiteral("HH:mm:ss")) + u' ' + text;

        // Fits: the label holds the whole text and ends inside the window.
        QVERIFY2(metrics.horizontalAdvance(text) <= clock->contentsRect().width(), qPrintable(at));
        QVERIFY2(left + clock->width() <= window.width(),
                 qPrintable(at + QStringLiteral(" ends at %1 of %2").arg(left + clock->width()).arg(window.width())));

        // Formatted, without the zone.
        QVERIFY2(latinLettersOutside(text, allowed).isEmpty(),
                 qPrintable(at + " shows " + latinLettersOutside(text, allowed)));
        const QString zone = locale.toString(moment, QStringLiteral("t"));
        QVERIFY2(zone.isEmpty() || !text.contains(zone), qPrintable(at + " names the zone " + zone));

        // To the second, morning told from afternoon: no two times read alike.
        QVERIFY2(!seen.contains(text), qPrintable(at + " also shows " + seen.value(text).toString()));
        seen.insert(text, time);
    }
}

void TestClock::formsShown_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected"); // at 22:28:07

    // clang-format off
    QTest::newRow("C: the long format")                      << "C"     << "22:28:07";
    QTest::newRow("de_DE: the long format")                  << "de_DE" << "22:28:07";
    QTest::newRow("fi_FI: the long format, its own marks")   << "fi_FI" << "22.28.07";
    QTest::newRow("fa_IR: the long format, its own digits")  << "fa_IR" << "۲۲:۲۸:۰۷";
    QTest::newRow("en_US: 24 hours, 10:28:07 PM is too wide") << "en_US" << "22:28:07";
    QTest::newRow("zh_TW: 24 hours, 下午10:28:07 is too wide") << "zh_TW" << "22:28:07";
    QTest::newRow("ko_KR: 24 hours, the words too wide")     << "ko_KR" << "22:28:07";
    QTest::newRow("ar_EG: 24 hours, its own digits")         << "ar_EG" << "٢٢:٢٨:٠٧";
    QTest::newRow("nn_NO: without its kl.")                  << "nn_NO" << "22:28:07";
    // clang-format on
}

// Where the long format fits it is shown; where it does not, a shorter form
// of the same locale's time.
void TestClock::formsShown()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    TfrmMain window;
    Clock::setWallClock(QDateTime(Day, QTime(22, 28, 7)).toMSecsSinceEpoch() + 100);
    window.Timer2Timer();
    QCOMPARE(child<QLabel>(&window, QStringLiteral("stSysTime"))->text(), expected);
}

QTEST_MAIN(TestClock)
#include "tst_main_clock.moc"
