#pragma once
// Date-time formatting with the classic format letters (see FormatDateTime.cpp for the list).
#include "DateTime.h"

#include <QString>

// Formats dt with fmt. Returns false (and leaves out empty) when the format cannot be applied;
// callers then show their own error text.
bool FormatDateTime(const QString& fmt, TDateTime dt, QString& out);
