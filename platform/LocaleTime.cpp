/*
 * Formats times and dates as byte strings in a locale's formats. The long time format first loses
 * its time-zone fields through withoutTimeZone. Both formatted texts then pass through
 * localeCellText. The two list builders run those formatters over a day's hours and a year's days,
 * for callers that size cells by their widest text.
 */
#include "LocaleTime.h"

#include "ClockQt.h"
#include "Text8.h"

#include <QDate>

namespace {

void dropTrailingBlanks(QString& text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
}

} // namespace

std::string localeCellText(const QString& text)
{
    QString plain = text;
    // Each space separator except U+00A0 becomes a plain blank; the no-break space is kept.
    for (QChar& c : plain)
        if (c.category() == QChar::Separator_Space && c != QChar(0x00A0))
            c = u' ';
    return Text8::fromUnicode(plain);
}

QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    bool skipBlanks = false; // after a zone field at the start: the blanks that followed it
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (skipBlanks && c.isSpace())
            continue;
        skipBlanks = false;
        // A quote toggles the literal state, so a t inside quotes is copied like any other
        // character.
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u't')
            ++i;
        // After "H:mm:ss (", the t run with its ")" removes the "(", and the blank before it goes
        // next.
        if (out.endsWith(u'(') && i + 1 < format.size() && format[i + 1] == u')') {
            out.chop(1);
            ++i;
        }
        dropTrailingBlanks(out);
        // A zone field at the very start leaves nothing before it, so the following blanks are
        // skipped: "t HH:mm" gives "HH:mm".
        skipBlanks = out.isEmpty();
    }
    dropTrailingBlanks(out);
    return out;
}

std::string LongTimeText(const LocalDateTime& t, const QLocale& locale)
{
    return localeCellText(locale.toString(toQTime(t), withoutTimeZone(locale.timeFormat(QLocale::LongFormat))));
}

std::string ShortDateText(const LocalDateTime& t, const QLocale& locale)
{
    return localeCellText(locale.toString(toQDate(t), QLocale::ShortFormat));
}

std::vector<std::string> LongTimeTextsOfADay(const QLocale& locale)
{
    std::vector<std::string> texts;
    for (int hour = 0; hour < 24; ++hour)
        for (int minute = 0; minute < 60; ++minute)
            texts.push_back(LongTimeText({2000, 1, 1, hour, minute, minute, 0}, locale));
    return texts;
}

std::vector<std::string> ShortDateTextsOfAYear(int year, const QLocale& locale)
{
    std::vector<std::string> texts;
    const QDate first(year, 1, 1);
    // A year QDate cannot hold, such as 0, gives an empty list.
    for (QDate day = first; day.isValid() && day.year() == year; day = day.addDays(1))
        texts.push_back(ShortDateText({year, day.month(), day.day(), 0, 0, 0, 0}, locale));
    return texts;
}
