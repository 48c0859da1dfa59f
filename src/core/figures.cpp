/*
 * Turns tick and hit counts into elapsed time, countdown, speed, correct rate and a rating text,
 * and keeps nothing between calls. TimeIsUp and RemainingSeconds both drop the started second, so
 * the first is true exactly when the second gives 0. SpeedPerMinute and CorrectRate work in
 * doubles and cut the result through truncToInt32.
 */
#include "figures.h"

#include <cmath>
#include <limits>

namespace {

// Truncates toward zero; nan gives 0 and values beyond the 32-bit range stick
// at its ends instead of wrapping into a nonsense figure.
std::int32_t truncToInt32(double value)
{
    // Nan fails both range tests below, and casting it to an integer is undefined, so it has to
    // leave first.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

std::uint32_t ElapsedMs(std::uint32_t now, std::uint32_t startTick)
{
    return now - startTick; // unsigned: right across the wrap of the counter
}

bool TimeIsUp(std::uint32_t usedMs, std::uint32_t timeLimit)
{
    return usedMs / 1000 >= timeLimit;
}

std::uint32_t RemainingSeconds(std::uint32_t usedMs, std::uint32_t timeLimit)
{
    const std::uint32_t usedSeconds = usedMs / 1000;
    return usedSeconds >= timeLimit ? 0 : timeLimit - usedSeconds;
}

std::int32_t SpeedPerMinute(double hitCount, std::uint32_t usedMs)
{
    // The product is a double and cannot wrap: 50 hits in 20000 ms give 150.
    return truncToInt32(60000 * hitCount / static_cast<double>(usedMs));
}

std::int32_t CorrectRate(double wordCount, double errCount)
{
    if (!(wordCount > 0))
        return 0;
    return truncToInt32((wordCount - errCount) * 100 / wordCount);
}

std::optional<QString> RatingText(int speedKind, std::int32_t speed, std::int32_t corrRate)
{
    struct Rating
    {
        std::int32_t lowestSpeed;
        const char16_t *text;
    };
    // Highest bound first; the last row takes every lower speed.
    static const Rating keystrokeRatings[] = {
        {180, u"击键速度太棒了,希望保持!"},
        {150, u"击键速度很棒,继续发扬!"},
        {120, u"击键速度还可以,继续努力!"},
        {90, u"击键速度一般了,还需努力!"},
        {std::numeric_limits<std::int32_t>::min(), u"击键速度太慢了,赶快练吧!"},
    };
    static const Rating wordRatings[] = {
        {120, u"单词速度太棒了,希望保持!"},
        {100, u"单词速度很棒,继续发扬!"},
        {80, u"单词速度还可以,继续努力!"},
        {60, u"单词速度一般了,还需努力!"},
        {std::numeric_limits<std::int32_t>::min(), u"单词速度太慢了,赶快练吧!"},
    };

    const Rating *ratings = nullptr;
    if (speedKind == 1)
        ratings = keystrokeRatings;
    else if (speedKind == 2)
        ratings = wordRatings;
    else
        return std::nullopt;

    // Comes before the speed, so a fast run at 89 percent still gets this text.
    if (corrRate < 90)
        return QStringLiteral("正确率太差!");
    // Ends on the last row at the latest, since no speed is below its bound. For kind 1, 130
    // passes 180 and 150 and takes the 120 row.
    while (speed < ratings->lowestSpeed)
        ++ratings;
    return QString::fromUtf16(ratings->text);
}
