#include "statustexts.h"

namespace StatusTexts {

QString TimeLeft(std::uint32_t seconds)
{
    return QStringLiteral("剩余时间:%1 秒").arg(seconds);
}

QString Speed(int speedKind, std::int32_t speed)
{
    const QString label = speedKind == 1 ? QStringLiteral("击键速度:") : QStringLiteral("单词速度:");
    return label + QString::number(speed) + QStringLiteral("/分");
}

QString Count(int speedKind, double hitCount, double wordCount)
{
    if (speedKind == 1)
        return QStringLiteral("击键数:") + QString::number(hitCount, 'f', 0);
    return QStringLiteral("单词数:") + QString::number(wordCount, 'f', 0);
}

QString CorrectRate(std::int32_t rate)
{
    return QStringLiteral("正确率:") + QString::number(rate) + QStringLiteral("%");
}

} // namespace StatusTexts
