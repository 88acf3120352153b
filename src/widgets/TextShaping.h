#pragma once
// What a text's shaping depends on.
#include <QString>

// Whether each letter of s is laid out the same whatever its neighbours, apart from the kerning
// between two of them: false for text with letters written right to left (the order of pieces on
// the line is then the bidirectional algorithm's), combining marks or letters outside the basic
// plane (which may be shaped with their neighbours).
bool ShapesLetterByLetter(const QString& s);
