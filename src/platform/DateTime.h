#pragma once
// Date values: days since 1899-12-30 as a double, the fraction being the time of day.
#include <QDate>
#include <QDateTime>
#include <QTime>

using TDateTime = double;

// 1899-12-30 is day 0.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
// Whole-day part, correct for dates before 1899-12-30 as well (the fraction is always the time).
int DateOf(TDateTime dt);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);

TDateTime toDateTime(const QDate& d);
TDateTime toDateTime(const QDateTime& dt); // local time
QDate toQDate(TDateTime dt);
QDateTime toQDateTime(TDateTime dt); // local time
// Now and today (date only) in local time; tests may substitute the clock with setClockForTesting.
TDateTime Now();
TDateTime Date();
// Replace the clock (nullptr restores the system clock).
void setClockForTesting(QDateTime (*clock)());
