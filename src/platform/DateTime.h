#pragma once
// Date values: days since 1899-12-30 as a double, the fraction being the time of day.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

using TDateTime = double;

// 1899-12-30 is day 0. EncodeDate gives day 0 for a date that does not exist; use
// TryEncodeDate where the parts come from outside.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
// Whole-day part, correct for dates before 1899-12-30 as well (the fraction is always the time).
int DateOf(TDateTime dt);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
// The same time of day, months later (or earlier); a day the target month lacks becomes its last.
TDateTime IncMonth(TDateTime dt, int months);
// The seconds after now's up to the end of its minute, each half a second into it, where no
// rounding of the day's fraction can move it to a neighbour (for formatting them ahead of time;
// milliseconds are not shown). Empty in a minute's last second.
QList<TDateTime> SecondsLeftInMinute(TDateTime now);

TDateTime toDateTime(const QDate& d);
TDateTime toDateTime(const QDateTime& dt); // local time
QDate toQDate(TDateTime dt);
QDateTime toQDateTime(TDateTime dt); // local time
// Now and today (date only) in local time; tests may substitute the clock with setClockForTesting.
TDateTime Now();
// The current whole second since the epoch, from the same clock as Now but without the time
// zone look-up: for telling cheaply whether a clock showing seconds needs formatting anew.
qint64 CurrentSecond();
TDateTime Date();
// Replace the clock (nullptr restores the system clock).
void setClockForTesting(QDateTime (*clock)());
