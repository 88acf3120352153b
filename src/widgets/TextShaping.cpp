#include "widgets/TextShaping.h"

bool ShapesLetterByLetter(const QString& s) {
    for (QChar c : s) {
        if (c.isSurrogate() || c.isMark()) {
            return false;
        }
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirAN:
            return false;
        default:
            break;
        }
    }
    return true;
}
