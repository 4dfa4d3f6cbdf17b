#pragma once

#include "Clock.h"

#include <QLocale>
#include <QString>

#include <string>
#include <vector>

// Times and dates as the table cells and the report show them, in a locale's formats, as the
// program's byte strings.

// format without its time-zone fields ("t" runs outside quotes), with the blanks and the
// empty brackets they leave: "h:mm:ss AP t" -> "h:mm:ss AP", "H:mm:ss (t)" -> "H:mm:ss".
QString withoutTimeZone(const QString& format);

// A locale's text as a byte string: the blanks Windows-1250 has no byte for (the narrow
// no-break space of some time formats) become plain blanks rather than "?".
std::string localeCellText(const QString& text);

// The locale's long time format without its time zone, and its short date format.
std::string LongTimeText(const LocalDateTime& t, const QLocale& locale = QLocale());
std::string ShortDateText(const LocalDateTime& t, const QLocale& locale = QLocale());

// What those two can give, for sizing their cells: the time of each hour with its minutes and
// seconds alike, 00:00 to 59:59 (the widest value of every field shows in one of them), and
// the date of every day of a year (every month and weekday name).
std::vector<std::string> LongTimeTextsOfADay(const QLocale& locale = QLocale());
std::vector<std::string> ShortDateTextsOfAYear(int year, const QLocale& locale = QLocale());
