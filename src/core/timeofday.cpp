#include "timeofday.h"

#include <QList>
#include <algorithm>

namespace {

// A format token: a quoted literal, a run of one letter, or one other char.
struct FormatToken
{
    QString text;
    bool quoted = false;
    bool removed = false;

    bool isZone() const { return !quoted && text.startsWith(u't'); }
    bool is(QChar c) const { return !quoted && text.size() == 1 && text[0] == c; }
    bool isSeparator() const { return !quoted && text.size() == 1 && (text[0].isSpace() || text[0] == u','); }
};

QList<FormatToken> tokenize(const QString &format)
{
    QList<FormatToken> tokens;
    qsizetype pos = 0;
    while (pos < format.size()) {
        const qsizetype start = pos;
        FormatToken token;
        if (format[pos] == u'\'') {
            // A quoted literal runs to the next lone quote; '' inside is a quote.
            token.quoted = true;
            ++pos;
            while (pos < format.size()) {
                if (format[pos] == u'\'') {
                    if (pos + 1 < format.size() && format[pos + 1] == u'\'') {
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                ++pos;
            }
        } else if (format[pos].isLetter()) {
            while (pos < format.size() && format[pos] == format[start])
                ++pos;
        } else {
            ++pos;
        }
        token.text = format.mid(start, pos - start);
        tokens.append(token);
    }
    return tokens;
}

// Every Qt long time format names the time zone ("HH:mm:ss t", "t HH:mm:ss",
// "H:mm:ss (t)", "h:mm:ss AP, t"); the clock shows the time of day only.
void dropTimeZone(QList<FormatToken> &tokens)
{
    const qsizetype count = tokens.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (!tokens[i].isZone())
            continue;
        qsizetype first = i;
        qsizetype last = i;
        tokens[i].removed = true;
        if (first > 0 && last + 1 < count
            && ((tokens[first - 1].is(u'(') && tokens[last + 1].is(u')'))
                || (tokens[first - 1].is(u'[') && tokens[last + 1].is(u']')))) {
            tokens[--first].removed = true;
            tokens[++last].removed = true;
        }
        // Drop the blank or comma that parted the name from the rest: the
        // one before it, or the one after it when it came first.
        qsizetype before = first - 1;
        while (before >= 0 && !tokens[before].removed && tokens[before].isSeparator())
            --before;
        bool somethingBefore = false;
        for (qsizetype k = before; k >= 0 && !somethingBefore; --k)
            somethingBefore = !tokens[k].removed;
        if (somethingBefore) {
            for (qsizetype k = before + 1; k < first; ++k)
                tokens[k].removed = true;
        } else {
            for (qsizetype k = last + 1; k < count && tokens[k].isSeparator(); ++k)
                tokens[k].removed = true;
        }
    }
}

// Qt 6.4 leaves the flexible day period B of zh_TW's formats as the letter
// itself ("B10:28:04"); the morning and afternoon marker, in the locale's own
// spelling, says the same for a clock.
void replaceDayPeriods(QList<FormatToken> &tokens)
{
    for (FormatToken &token : tokens)
        if (!token.quoted && token.text.startsWith(u'B'))
            token.text = QStringLiteral("Ap");
}

// A time format as the clock can use it: no zone, nothing Qt leaves unformatted.
QList<FormatToken> timeOfDayTokens(const QString &format)
{
    QList<FormatToken> tokens = tokenize(format);
    dropTimeZone(tokens);
    replaceDayPeriods(tokens);
    tokens.removeIf([](const FormatToken &token) { return token.removed; });
    return tokens;
}

QString joined(const QList<FormatToken> &tokens)
{
    QString result;
    for (const FormatToken &token : tokens)
        result += token.text;
    return result.trimmed();
}

bool isField(const FormatToken &token, QChar letter)
{
    return !token.quoted && token.text.startsWith(letter);
}

bool isHour(const FormatToken &token)
{
    return isField(token, u'h') || isField(token, u'H');
}

// The mark between hours and minutes when it is a single one (":", "."), or
// ":" where words or blanks stand there.
QString hourMinuteSeparator(const QList<FormatToken> &tokens)
{
    for (qsizetype i = 0; i + 2 < tokens.size(); ++i) {
        if (isHour(tokens[i]) && isField(tokens[i + 2], u'm')) {
            const FormatToken &between = tokens[i + 1];
            if (!between.quoted && between.text.size() == 1 && between.text[0].isPunct())
                return between.text;
        }
    }
    return QStringLiteral(":");
}

} // namespace

QString TimeToStr(const QTime &time)
{
    return TimeToStr(time, QLocale::system());
}

QString TimeToStr(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, LongTimeFormat(locale));
}

QString LongTimeFormat(const QLocale &locale)
{
    return joined(timeOfDayTokens(locale.timeFormat(QLocale::LongFormat)));
}

QString ShortTimeFormatWithSeconds(const QLocale &locale)
{
    QList<FormatToken> tokens = timeOfDayTokens(locale.timeFormat(QLocale::ShortFormat));
    if (std::any_of(tokens.cbegin(), tokens.cend(), [](const FormatToken &token) { return isField(token, u's'); }))
        return joined(tokens);
    const auto minutes =
        std::find_if(tokens.crbegin(), tokens.crend(), [](const FormatToken &token) { return isField(token, u'm'); });
    if (minutes == tokens.crend())
        return LongTimeFormat(locale);
    const qsizetype afterMinutes = tokens.crend() - minutes;
    FormatToken separator;
    separator.text = hourMinuteSeparator(tokens);
    FormatToken seconds;
    seconds.text = QStringLiteral("ss");
    tokens.insert(afterMinutes, seconds);
    tokens.insert(afterMinutes, separator);
    return joined(tokens);
}

QString DigitalTimeFormat(const QLocale &locale)
{
    const QList<FormatToken> tokens = timeOfDayTokens(locale.timeFormat(QLocale::ShortFormat));
    const auto hour = std::find_if(tokens.cbegin(), tokens.cend(), isHour);
    const QString hours = hour != tokens.cend() && hour->text.size() == 2 ? QStringLiteral("HH") : QStringLiteral("H");
    const QString separator = hourMinuteSeparator(tokens);
    return hours + separator + QStringLiteral("mm") + separator + QStringLiteral("ss");
}

QStringList ClockFormats(const QLocale &locale)
{
    QStringList formats{LongTimeFormat(locale), ShortTimeFormatWithSeconds(locale), DigitalTimeFormat(locale)};
    formats.removeDuplicates();
    return formats;
}
