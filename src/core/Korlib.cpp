#include "Korlib.h"

#include "clock.h"
#include "convert.h"
#include "exception.h"
#include "timeofday.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

// ---- TReg -------------------------------------------------------------------

namespace {

// The 8-byte values are stored as raw little-endian bytes, as the platform's
// double, date-time and currency reads expect them.
std::uint64_t bitsOf(const std::vector<std::uint8_t> &bytes)
{
    return qFromLittleEndian<std::uint64_t>(bytes.data());
}

// General form with up to 15 significant digits: plain decimal from 0.00001 up
// to 15 digits before the point, otherwise a mantissa and a bare exponent
// ("1E20", "-2.5E-7"). The point is always '.'.
QString generalText(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);

    const SignificantDigits number = RoundTo15Digits(value);
    if (number.digits.empty() || (number.exponent >= -5 && number.exponent < 15))
        return PlainDecimalText(number, QStringLiteral("."));

    QString text = QString::fromLatin1(number.digits.substr(0, 1));
    if (number.digits.size() > 1)
        text += u'.' + QString::fromLatin1(number.digits.substr(1));
    text += u'E' + QString::number(number.exponent);
    return number.negative ? u'-' + text : text;
}

// A currency amount counts ten-thousandths: 125000 is "12.5".
QString currencyText(std::int64_t amount)
{
    const std::uint64_t magnitude = amount < 0 ? 0 - std::uint64_t(amount) : std::uint64_t(amount);
    QString text = QString::number(magnitude / 10000);
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return amount < 0 ? u'-' + text : text;
}

// A date-time counts days since 1899-12-30; its fraction is the time of day,
// also for days before that date (-1.25 is 06:00 on 1899-12-29).
QString timeOfDayText(double days, const QString &name)
{
    if (!std::isfinite(days))
        throw EConvertError(QStringLiteral("注册表值 \"%1\" 不是有效的日期时间").arg(name).toStdString());
    constexpr double MsPerDay = 24.0 * 60 * 60 * 1000;
    const long long ms = std::llround(std::fabs(days - std::trunc(days)) * MsPerDay);
    return TimeToStr(QTime::fromMSecsSinceStartOfDay(ms >= MsPerDay ? 0 : int(ms)));
}

} // namespace

TReg::TReg(const QString &keyPath, platform::RootKey root) : m_registry(platform::createRegistry())
{
    m_registry->setRootKey(root);
    // A failed open is left for the value operations to show: values are then
    // missing and writes fail.
    m_registry->openKey(keyPath.toStdString(), true);
}

TReg::~TReg()
{
    m_registry->closeKey();
}

QString TReg::ReadValue(const QString &name, int kind)
{
    // Whether it is there and what it holds come from one look.
    const ReadsTogether together(*this);
    if (!HasValue(name))
        return QString();
    const std::string key = name.toStdString();
    switch (kind) {
    case 0:
        return QString::fromStdString(m_registry->readString(key));
    case 1:
        return QString::number(m_registry->readInteger(key));
    case 2:
        return generalText(std::bit_cast<double>(bitsOf(m_registry->readBinary(key, 8))));
    case 3:
        return m_registry->readInteger(key) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case 4:
        return timeOfDayText(std::bit_cast<double>(bitsOf(m_registry->readBinary(key, 8))), name);
    case 5:
        return currencyText(std::bit_cast<std::int64_t>(bitsOf(m_registry->readBinary(key, 8))));
    default:
        return QString();
    }
}

void TReg::WriteValue(const QString &name, const QString &value)
{
    m_registry->writeString(name.toStdString(), value.toStdString());
}

bool TReg::WriteValues(const QList<QPair<QString, QString>> &values, const QString &onlyIfBlank)
{
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(std::size_t(values.size()));
    for (const auto &[name, value] : values)
        texts.emplace_back(name.toStdString(), value.toStdString());
    return m_registry->writeStrings(texts, onlyIfBlank.toStdString());
}

bool TReg::HasValue(const QString &name)
{
    return m_registry->valueExists(name.toStdString());
}

QString TReg::Where() const
{
    return QString::fromStdString(m_registry->location());
}

TReg::ReadsTogether::ReadsTogether(TReg &reg) : m_registry(*reg.m_registry)
{
    m_registry.holdReads(true);
}

TReg::ReadsTogether::~ReadsTogether()
{
    m_registry.holdReads(false);
}

std::int32_t OptionToInt(const TReg &reg, const QString &name, const QString &text)
{
    try {
        return StrToInt(text);
    } catch (const EConvertError &) {
        const QString where = reg.Where();
        const QString option = where.isEmpty() ? QStringLiteral("设置 %1").arg(name)
                                               : QStringLiteral("%1 中的设置 %2").arg(where, name);
        throw EConvertError(
            QStringLiteral("%1 的值 %2 不是有效的整数").arg(option, QuotedValue(text)).toStdString());
    }
}

// ---- Delay ------------------------------------------------------------------

namespace {
// A mistyped error delay must not stall a drill.
constexpr std::uint32_t LongestDelayMs = 10000;

bool waitRunning = false;

// Marks the one running wait for as long as it lasts, also when a handler run
// inside it throws.
class RunningWait
{
public:
    RunningWait() { waitRunning = true; }
    ~RunningWait() { waitRunning = false; }
    RunningWait(const RunningWait &) = delete;
    RunningWait &operator=(const RunningWait &) = delete;
};

// The loop's exit code when the time has passed; any other code means the
// application is quitting.
constexpr int TimeHasPassed = 1;
} // namespace

bool DelayRunning()
{
    return waitRunning;
}

std::uint32_t Delay(std::uint32_t ms)
{
    // A handler run from inside the wait (a key typed while the flag is up)
    // joins it: stacking a wait per key would grow the stack without bound and
    // hold the flag past its time.
    if (waitRunning)
        return 0;
    const RunningWait running;

    const std::uint32_t wanted = std::min(ms, LongestDelayMs);
    const std::uint32_t start = Clock::GetTickCount();
    std::uint32_t elapsed = 0;
    QEventLoop loop;
    // One timer for the time left: the loop sleeps until then, and looks again
    // only when the timer fires or the counter was moved by hand.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    const auto look = [&] {
        elapsed = Clock::GetTickCount() - start;
        if (elapsed >= wanted)
            loop.exit(TimeHasPassed);
        else
            deadline.start(static_cast<int>(wanted - elapsed));
    };
    QObject::connect(&deadline, &QTimer::timeout, &loop, look);
    QObject::connect(Clock::notifier(), &Clock::Notifier::moved, &loop, look);
    // A zero wait still handles the waiting events once.
    deadline.start(static_cast<int>(wanted));
    if (loop.exec() != TimeHasPassed) // the application is quitting: every further exec() returns at once
        elapsed = Clock::GetTickCount() - start;
    return elapsed;
}
