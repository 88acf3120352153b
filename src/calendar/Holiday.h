#pragma once
// Japanese public holidays. Every rule, year boundary and one-off day is built in; the equinox
// days come from the usual approximation formula. Pure functions without state: callable from
// any thread, no allocation (the returned names are static string literals).
#include "platform/DateTime.h"

#include <QString>

// The public-holiday name of a date, or the empty text. Includes the general substitute
// holiday (a Monday after a Sunday holiday, from 12 April 1973). A time of day is ignored.
QString HolidayName(TDateTime date);

// Every rule except the general substitute holiday (the Golden Week substitute on 6 May is
// included). A time of day is ignored.
QString BasicHolidayName(TDateTime date);

// Day of March (vernal) or September (autumnal) of the equinox day; 99, a day that never
// matches, outside 1948..2150.
int VernalEquinoxDay(int year);
int AutumnalEquinoxDay(int year);
