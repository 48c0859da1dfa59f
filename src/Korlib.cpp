#include "Korlib.h"

#include "platform/clock.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

// ---- TReg -------------------------------------------------------------------

TReg::TReg(const QString &keyPath, platform::RootKey root) : m_registry(platform::createRegistry())
{
    m_registry->setRootKey(root);
    m_registry->openKey(keyPath.toStdString(), true);
}

TReg::~TReg()
{
    m_registry->closeKey();
}

QString TReg::ReadValue(const QString &name, int kind)
{
    if (!HasValue(name))
        return QString();
    if (kind == 0)
        return QString::fromStdString(m_registry->readString(name.toStdString()));
    return QString();
}

void TReg::WriteValue(const QString &name, const QString &value)
{
    m_registry->writeString(name.toStdString(), value.toStdString());
}

bool TReg::HasValue(const QString &name)
{
    return m_registry->valueExists(name.toStdString());
}

// ---- Delay ------------------------------------------------------------------

namespace {
// A mistyped error delay must not stall a drill.
constexpr std::uint32_t LongestDelayMs = 10000;
} // namespace

std::uint32_t Delay(std::uint32_t ms)
{
    const std::uint32_t wanted = std::min(ms, LongestDelayMs);
    const std::uint32_t start = GetTickCount();
    std::uint32_t elapsed = 0;
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    do {
        // Wake at the deadline, or at once for the single pass of a zero wait,
        // and handle whatever arrives meanwhile without spinning.
        wake.start(static_cast<int>(wanted - elapsed));
        const int result = loop.exec();
        wake.stop();
        elapsed = GetTickCount() - start;
        if (result != 0) // the application is quitting: every further exec() returns at once
            break;
    } while (elapsed < wanted);
    return elapsed;
}
