#pragma once
// The comma-separated list text used for memo lines and stored lists.
//
// Encoding: items joined by ","; an item holding a double quote, a comma, a space or a control
// character is enclosed in double quotes with inner quotes doubled; a list of exactly one empty
// item is written as "" and an empty list as the empty text.
// Decoding: items are split at commas and, outside quotes, at blanks (any character up to and
// including the space); a trailing comma adds one empty item; a missing closing quote runs to
// the end of the text.
#include <QString>
#include <QStringList>

QString CommaTextEncode(const QStringList& items);
QStringList CommaTextDecode(const QString& text);
