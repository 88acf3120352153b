/*
 * Turns a list of strings into one line of text and back. Encoding quotes items holding a
 * character that decoding could split at or misread, so the encoder's character test and the
 * decoder's stopping points must change together. Decoding walks the text once with one index,
 * each pass taking an item and then its separator.
 */
#include "CommaText.h"

namespace {

bool needsQuotes(const QString& s) {
    for (QChar c : s) {
        if (c.unicode() <= u' ' || c == u'"' || c == u',') {
            return true;
        }
    }
    return false;
}

bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

QString CommaTextEncode(const QStringList& items) {
    // Joined plainly, this list would give the empty text, which decodes to no items at all.
    if (items.size() == 1 && items.front().isEmpty()) {
        return QStringLiteral("\"\"");
    }
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += u',';
        }
        const QString& s = items[i];
        if (needsQuotes(s)) {
            QString q = s;
            q.replace(u'"', QLatin1String("\"\""));
            out += u'"' + q + u'"';
        } else {
            out += s;
        }
    }
    return out;
}

QStringList CommaTextDecode(const QString& text) {
    QStringList out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // A NUL ends the text, as it would a C string.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype end = nul < 0 ? n : nul;
    while (p < end && isBlank(text[p])) {
        ++p;
    }
    while (p < end) {
        QString item;
        if (text[p] == u'"') {
            ++p;
            while (p < end) {
                if (text[p] == u'"') {
                    // A doubled quote stands for one and the item goes on; a single one closes it.
                    if (p + 1 < end && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < end && text[p].unicode() > u' ' && text[p] != u',') {
                ++p;
            }
            item = text.mid(start, p - start);
        }
        out.append(item);
        while (p < end && isBlank(text[p])) {
            ++p;
        }
        if (p < end && text[p] == u',') {
            // The outer loop ends once this comma is passed, so the empty item after it is added
            // here: "a," gives "a" and "".
            if (p + 1 >= end) {
                out.append(QString());
            }
            do {
                ++p;
            } while (p < end && isBlank(text[p]));
        }
    }
    return out;
}
