#include "PrivateProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSysInfo>
#include <QtEndian>

#include <unicode/ucnv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#ifdef Q_OS_WIN
#include <QDateTime>
#include <QLockFile>
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PrivateProfile {
namespace {

// ICU's name for the code page of Japanese Windows with Microsoft's mapping (0x8160 -> U+FF5E,
// 0x815F -> U+FF3C, 0x5C -> U+005C). "windows-31j", "cp932" and "windows-932" are aliases of it.
constexpr const char* kCp932 = "ibm-943_P15A-2003";

// ---------------------------------------------------------------------------------------------
// Text helpers

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b])) {
        ++b;
    }
    while (e > b && isBlank(s[e - 1])) {
        --e;
    }
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString trimRightBlanks(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && isBlank(s[e - 1])) {
        --e;
    }
    return e == s.size() ? s : s.left(e);
}

// What a read hands back for the text after "=": blanks dropped, then one pair of quotes.
QString readValue(const QString& after) {
    QString v = trimBlanks(after);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

QString fold(const QString& name) {
    return trimBlanks(name).toCaseFolded();
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

bool isValidUtf8WithNonAscii(const QByteArray& b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    bool nonAscii = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        int len = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) {
            return false;
        }
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return nonAscii;
}

struct Cp932 {
    UConverter* cnv = nullptr;
    Cp932() {
        UErrorCode e = U_ZERO_ERROR;
        cnv = ucnv_open(kCp932, &e);
        if (U_FAILURE(e)) {
            cnv = nullptr;
        }
    }
    ~Cp932() {
        if (cnv) {
            ucnv_close(cnv);
        }
    }
    Cp932(const Cp932&) = delete;
    Cp932& operator=(const Cp932&) = delete;

    QString decode(const QByteArray& b) {
        if (!cnv) {
            return QString::fromLatin1(b);
        }
        ucnv_reset(cnv);
        QString out(b.size() + 1, Qt::Uninitialized);
        UErrorCode e = U_ZERO_ERROR;
        const int32_t len = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), b.constData(),
                                          int32_t(b.size()), &e);
        if (U_FAILURE(e)) {
            return QString(b.size(), QChar::ReplacementCharacter);
        }
        out.truncate(len);
        return out;
    }

    // Exact encoding or nothing: unmappable characters stop the conversion (no best-fit
    // substitutes), and the result must decode back to the same text.
    bool encode(const QString& s, QByteArray& out) {
        if (!cnv) {
            return false;
        }
        ucnv_reset(cnv);
        UErrorCode e = U_ZERO_ERROR;
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
        ucnv_setFallback(cnv, false);
        e = U_ZERO_ERROR;
        out.resize(s.size() * 2 + 4);
        const int32_t len = ucnv_fromUChars(cnv, out.data(), int32_t(out.size()),
                                            reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()), &e);
        if (U_FAILURE(e)) {
            return false;
        }
        out.truncate(len);
        return decode(out) == s;
    }
};

// ---------------------------------------------------------------------------------------------
// The parsed file

// Blank: nothing but blanks. Other: text that is neither a section header nor an entry (kept
// where it stands, never matched).
enum class Kind : quint8 { Blank, Other, Comment, Section, Key };

// A line's stored end. None: a last line without one, or a line that gets CR LF when written.
enum class Eol : quint8 { None, Cr, Lf, CrLf };

// What is kept of a line is small, so that a large file stays small in memory: the stored bytes
// only where they may differ from the text (UTF-16 text is its own bytes), no copy of the value
// nor of the name (both are found in the text when asked for).
struct Line {
    QString text; // decoded; in a UTF-16 file a view of the file's bytes until changed
    // Other encodings: where the line's stored bytes (without the line end) are in the file's
    // bytes; a changed line is encoded afresh when written.
    qint64 rawAt = 0;
    qint64 rawSize = 0;
    int next = -1; // the line that follows in the file, -1 after the last
    Kind kind = Kind::Blank;
    Eol eol = Eol::None;
    bool dirty = false;
};

// The section name of a header line or the key name of an entry, blanks around it dropped.
QString nameOf(const Line& l) {
    const QString& t = l.text;
    qsizetype p = 0;
    while (p < t.size() && isBlank(t[p])) {
        ++p;
    }
    if (l.kind == Kind::Section) {
        return trimBlanks(QStringView(t).mid(p + 1, t.lastIndexOf(u']') - p - 1).toString());
    }
    if (l.kind == Kind::Key) {
        return trimBlanks(QStringView(t).mid(p, t.indexOf(u'=', p) - p).toString());
    }
    return QString();
}

// The value a read returns for a key line: the text after the first "=", blanks dropped, then
// one pair of enclosing quotes.
QString lineValue(const Line& l) {
    return readValue(QStringView(l.text).mid(l.text.indexOf(u'=') + 1).toString());
}

Eol eolOf(QChar a, QChar b) {
    if (a == u'\r') {
        return b == u'\n' ? Eol::CrLf : Eol::Cr;
    }
    return a == u'\n' ? Eol::Lf : Eol::None;
}

struct SectionInfo {
    QString name;                     // first spelling
    std::vector<int> headers;         // line index of every occurrence
    std::vector<int> keyLinesInOrder; // first occurrence of each key, file order
};

// A key of a section in the one index of all keys (one table for the whole file keeps a file of
// many small sections small).
struct KeyRef {
    int section;
    QString folded;
    bool operator==(const KeyRef&) const = default;
};
size_t qHash(const KeyRef& k, size_t seed = 0) {
    return qHashMulti(seed, k.section, k.folded);
}

// A key by its section and the hash of its folded name: no copy of the name is kept.
struct KeyId {
    int section;
    size_t hash;
    bool operator==(const KeyId&) const = default;
};
size_t qHash(const KeyId& k, size_t seed = 0) {
    return qHashMulti(seed, k.section, k.hash);
}

// The first line of each key of each section. Keys are found by the hash of their name and
// confirmed against the line itself; the rare key whose hash equals another's in its section is
// kept by its name.
class KeyIndex {
public:
    // The line of the key's first occurrence, or -1.
    template <class NameAt> int find(int section, const QString& folded, NameAt nameAt) const {
        auto it = byHash_.constFind(KeyId{section, qHash(folded)});
        if (it == byHash_.constEnd()) {
            return -1;
        }
        if (nameAt(it.value()) == folded) {
            return it.value();
        }
        return byName_.value(KeyRef{section, folded}, -1);
    }
    // Records a key's line; false when the key is already known.
    template <class NameAt> bool insert(int section, const QString& folded, int line, NameAt nameAt) {
        const KeyId id{section, qHash(folded)};
        auto it = byHash_.constFind(id);
        if (it == byHash_.constEnd()) {
            byHash_.insert(id, line);
            return true;
        }
        if (nameAt(it.value()) == folded) {
            return false;
        }
        KeyRef ref{section, folded};
        if (byName_.contains(ref)) {
            return false;
        }
        byName_.insert(std::move(ref), line);
        return true;
    }
    // Lines from `at` on moved down by one.
    void shift(int at) {
        for (int& k : byHash_) {
            k += k >= at ? 1 : 0;
        }
        for (int& k : byName_) {
            k += k >= at ? 1 : 0;
        }
    }
    void clear() {
        byHash_.clear();
        byName_.clear();
    }
    void reserve(qsizetype keys) { byHash_.reserve(keys); }

private:
    QHash<KeyId, int> byHash_;
    QHash<KeyRef, int> byName_;
};

// Views into the bytes of a UTF-16 file cost no memory of their own: on a little-endian machine
// the lines of such a file are views of the file's bytes until they change. Whatever hands text
// out of a line makes a copy of it (a view must not outlive the parse).
constexpr bool kViewsOfBytes = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

QString viewOf(const QByteArray& buffer, qsizetype at, qsizetype units) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(buffer.constData() + at), units);
}

struct Parsed {
    Encoding enc = Encoding::Utf16LE;
    QByteArray bytes;  // the file content this was parsed from (or serialised to)
    QByteArray viewed; // the buffer that lines' views point into (kept alive with them)
    // Lines are kept in the order they were made and chained in file order (a line's index never
    // changes, so that a new key costs no move of the lines after it nor of the index); removed
    // lines are unchained and dropped at the next write.
    std::vector<Line> lines;
    int head = -1, tail = -1;
    bool hasRemoved = false;
    QHash<QString, int> sectionIndex; // folded name -> index into sections
    QHash<QString, int> exactSection; // each spelling in the file -> the same index
    std::vector<SectionInfo> sections;
    KeyIndex firstKey; // (section, folded key) -> line of the key's first occurrence

    // The folded name of the key at a line.
    auto keyNameAt() const {
        return [this](int line) { return nameOf(lines[size_t(line)]).toCaseFolded(); };
    }
    int keyLine(int section, const QString& folded) const { return firstKey.find(section, folded, keyNameAt()); }

    void classify(Line& l) const {
        const QString& t = l.text;
        qsizetype p = 0;
        while (p < t.size() && isBlank(t[p])) {
            ++p;
        }
        if (p == t.size()) {
            l.kind = Kind::Blank;
            return;
        }
        if (t[p] == u';') {
            l.kind = Kind::Comment;
            return;
        }
        if (t[p] == u'[') {
            // A header needs its closing bracket; the name runs to the last one.
            const qsizetype close = t.lastIndexOf(u']');
            if (close > p) {
                l.kind = Kind::Section;
                return;
            }
        }
        // An entry needs its "=": a line of bare text is kept but is no key.
        const qsizetype eq = t.indexOf(u'=', p);
        if (eq < 0) {
            l.kind = Kind::Other;
            return;
        }
        l.kind = Kind::Key;
    }

    void reindex() {
        sectionIndex.clear();
        exactSection.clear();
        sections.clear();
        firstKey.clear();
        // Sized once: a large file is indexed without growing the tables step by step.
        qsizetype keys = 0;
        qsizetype headers = 0;
        for (const Line& l : lines) {
            keys += l.kind == Kind::Key ? 1 : 0;
            headers += l.kind == Kind::Section ? 1 : 0;
        }
        firstKey.reserve(keys);
        sectionIndex.reserve(headers);
        exactSection.reserve(headers);
        sections.reserve(size_t(headers));
        int current = -1;
        for (int i = head; i >= 0; i = lines[size_t(i)].next) {
            const Line& l = lines[size_t(i)];
            if (l.kind == Kind::Section) {
                QString name = nameOf(l);
                QString folded = name.toCaseFolded();
                auto it = sectionIndex.constFind(folded);
                if (it == sectionIndex.constEnd()) {
                    current = int(sections.size());
                    sectionIndex.insert(std::move(folded), current);
                    sections.push_back(SectionInfo{name, {}, {}});
                } else {
                    current = it.value();
                }
                sections[size_t(current)].headers.push_back(i);
                exactSection.insert(std::move(name), current);
            } else if (l.kind == Kind::Key && current >= 0) {
                if (firstKey.insert(current, nameOf(l).toCaseFolded(), i, keyNameAt())) {
                    sections[size_t(current)].keyLinesInOrder.push_back(i);
                }
            }
        }
    }

    // Adds a line to the file after line `after` (-1: at the end); returns its index.
    int link(Line l, int after) {
        const int at = int(lines.size());
        if (after < 0) {
            after = tail;
        }
        l.next = after >= 0 ? lines[size_t(after)].next : head;
        lines.push_back(std::move(l));
        if (after >= 0) {
            lines[size_t(after)].next = at;
        } else {
            head = at;
        }
        if (after == tail) {
            tail = at;
        }
        return at;
    }

    // Takes the given lines out of the file; the index must be rebuilt afterwards.
    void unlink(const QSet<int>& doomed) {
        int prev = -1;
        for (int i = head; i >= 0; i = lines[size_t(i)].next) {
            if (!doomed.contains(i)) {
                if (prev >= 0) {
                    lines[size_t(prev)].next = i;
                } else {
                    head = i;
                }
                prev = i;
            }
        }
        if (prev >= 0) {
            lines[size_t(prev)].next = -1;
        } else {
            head = -1;
        }
        tail = prev;
        hasRemoved = true;
    }

    // The lines of the section occurrence whose header is at h, the header excluded.
    template <class F> void forOccurrence(int h, F f) const {
        for (int i = lines[size_t(h)].next; i >= 0 && lines[size_t(i)].kind != Kind::Section;
             i = lines[size_t(i)].next) {
            f(i);
        }
    }

    // Keeps the index after the key line `at` was added to the first occurrence of section si,
    // after its other lines, without rebuilding it: a write to a large file costs what it
    // changes, not the file's size. False when the line did not come out as a plain new key (a
    // key name that reads as a comment or a header): the caller then rebuilds the index.
    bool indexNewKey(int si, int at) {
        const Line& l = lines[size_t(at)];
        if (l.kind != Kind::Key || !firstKey.insert(si, nameOf(l).toCaseFolded(), at, keyNameAt())) {
            return false;
        }
        // Listed after the keys of the first occurrence, before those of later ones.
        SectionInfo& s = sections[size_t(si)];
        QSet<int> first;
        forOccurrence(s.headers.front(), [&](int i) { first.insert(i); });
        auto pos =
            std::find_if(s.keyLinesInOrder.begin(), s.keyLinesInOrder.end(), [&](int k) { return !first.contains(k); });
        s.keyLinesInOrder.insert(pos, at);
        return true;
    }

    // The same for a new section header at line h followed by its first key, both at the end.
    bool indexNewSection(int h) {
        const Line& hl = lines[size_t(h)];
        const Line& kl = lines[size_t(h) + 1];
        if (hl.kind != Kind::Section || kl.kind != Kind::Key) {
            return false;
        }
        const QString name = nameOf(hl);
        QString folded = name.toCaseFolded();
        if (sectionIndex.contains(folded)) {
            return false;
        }
        const int si = int(sections.size());
        sectionIndex.insert(std::move(folded), si);
        exactSection.insert(name, si);
        sections.push_back(SectionInfo{name, {h}, {h + 1}});
        firstKey.insert(si, nameOf(kl).toCaseFolded(), h + 1, keyNameAt());
        return true;
    }

    // Lookups by a caller's name: the spelling as written in the file needs no case folding.
    const SectionInfo* findSection(const QString& name) const {
        auto it = exactSection.constFind(name);
        return it != exactSection.constEnd() ? &sections[size_t(it.value())] : section(fold(name));
    }
    int findKey(const SectionInfo& s, const QString& key) const {
        return keyLine(int(&s - sections.data()), fold(key));
    }

    const SectionInfo* section(const QString& foldedName) const {
        auto it = sectionIndex.constFind(foldedName);
        return it == sectionIndex.constEnd() ? nullptr : &sections[size_t(it.value())];
    }

    // The bytes of a line end in this file's encoding (None is written as CR LF).
    QByteArrayView eolBytes(Eol e) const {
        static const char wide[] = "\r\0\n\0";
        static const char narrow[] = "\r\n";
        const char* b = enc == Encoding::Utf16LE ? wide : narrow;
        const qsizetype unit = enc == Encoding::Utf16LE ? 2 : 1;
        switch (e) {
        case Eol::Cr:
            return QByteArrayView(b, unit);
        case Eol::Lf:
            return QByteArrayView(b + unit, unit);
        case Eol::None:
        case Eol::CrLf:
            break;
        }
        return QByteArrayView(b, 2 * unit);
    }
};

Encoding detect(const QByteArray& b) {
    if (b.isEmpty() || b.startsWith("\xFF\xFE")) {
        return Encoding::Utf16LE;
    }
    if (b.startsWith("\xEF\xBB\xBF")) {
        return Encoding::Utf8Bom;
    }
    return isValidUtf8WithNonAscii(b) ? Encoding::Utf8 : Encoding::Cp932;
}

std::shared_ptr<Parsed> parse(const QByteArray& bytes) {
    auto p = std::make_shared<Parsed>();
    p->bytes = bytes;
    p->enc = detect(bytes);
    if (p->enc == Encoding::Utf16LE) {
        const qsizetype start = bytes.isEmpty() ? 0 : 2;
        const qsizetype units = (bytes.size() - start) / 2; // an odd trailing byte is ignored
        QString all;
        if constexpr (kViewsOfBytes) {
            p->viewed = bytes;
            all = viewOf(bytes, start, units);
        } else {
            all = QString(units, Qt::Uninitialized);
            qFromLittleEndian<quint16>(bytes.constData() + start, units, all.data());
        }
        p->lines.reserve(size_t(std::count(all.cbegin(), all.cend(), u'\n') + 1));
        qsizetype i = 0;
        while (i < units) {
            qsizetype j = i;
            while (j < units && all[j] != u'\r' && all[j] != u'\n') {
                ++j;
            }
            qsizetype k = j;
            if (k < units) {
                k += (all[k] == u'\r' && k + 1 < units && all[k + 1] == u'\n') ? 2 : 1;
            }
            Line l;
            if constexpr (kViewsOfBytes) {
                l.text = viewOf(bytes, start + 2 * i, j - i);
            } else {
                l.text = all.mid(i, j - i);
            }
            l.eol = j < units ? eolOf(all[j], k - j == 2 ? all[j + 1] : QChar()) : Eol::None;
            p->lines.push_back(std::move(l));
            i = k;
        }
    } else {
        const qsizetype start = p->enc == Encoding::Utf8Bom ? 3 : 0;
        std::unique_ptr<Cp932> cp;
        if (p->enc == Encoding::Cp932) {
            cp = std::make_unique<Cp932>();
        }
        const qsizetype n = bytes.size();
        const char* d = bytes.constData();
        p->lines.reserve(size_t(std::count(d + start, d + n, '\n') + 1));
        qsizetype i = start;
        while (i < n) {
            qsizetype j = i;
            // CR and LF are never trail bytes in CP932 or UTF-8, so splitting bytes is safe.
            while (j < n && d[j] != '\r' && d[j] != '\n') {
                ++j;
            }
            qsizetype k = j;
            if (k < n) {
                k += (d[k] == '\r' && k + 1 < n && d[k + 1] == '\n') ? 2 : 1;
            }
            Line l;
            l.rawAt = i;
            l.rawSize = j - i;
            l.eol =
                j < n ? eolOf(QLatin1Char(d[j]), k - j == 2 ? QLatin1Char(d[j + 1]) : QLatin1Char('\0')) : Eol::None;
            const QByteArray raw = QByteArray::fromRawData(d + i, j - i);
            l.text = cp ? cp->decode(raw) : QString::fromUtf8(raw);
            p->lines.push_back(std::move(l));
            i = k;
        }
    }
    const int n = int(p->lines.size());
    for (int i = 0; i < n; ++i) {
        p->lines[size_t(i)].next = i + 1 < n ? i + 1 : -1;
        p->classify(p->lines[size_t(i)]);
    }
    p->head = n > 0 ? 0 : -1;
    p->tail = n - 1;
    p->reindex();
    return p;
}

bool encodeLine(Encoding enc, const QString& text, QByteArray& out, Cp932* cp) {
    switch (enc) {
    case Encoding::Utf16LE:
        out.resize(text.size() * 2);
        qToLittleEndian<quint16>(text.constData(), text.size(), out.data());
        return true;
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        out = text.toUtf8();
        return QString::fromUtf8(out) == text;
    case Encoding::Cp932:
        return cp->encode(text, out);
    }
    return false;
}

// Brings dirty lines to bytes and returns the whole file. Switches the file to UTF-16LE when its
// encoding cannot hold a changed line exactly.
QByteArray serialiseAs(Parsed& p);

QByteArray serialise(Parsed& p) {
    const Encoding was = p.enc;
    QByteArray out = serialiseAs(p);
    if (was == Encoding::Cp932 && p.enc == Encoding::Cp932 && detect(out) != Encoding::Cp932) {
        // Rare: new CP932 text that happens to be valid UTF-8 would be misread next time.
        p.enc = Encoding::Utf16LE;
        for (Line& l : p.lines) {
            l.dirty = true;
            l.eol = Eol::None;
        }
        out = serialiseAs(p);
    }
    return out;
}

QByteArray serialiseAs(Parsed& p) {
    if (p.hasRemoved) {
        // Drop the lines taken out: the kept ones in file order, the index rebuilt.
        std::vector<Line> kept;
        kept.reserve(p.lines.size());
        for (int i = p.head; i >= 0; i = p.lines[size_t(i)].next) {
            kept.push_back(std::move(p.lines[size_t(i)]));
        }
        const int n = int(kept.size());
        for (int i = 0; i < n; ++i) {
            kept[size_t(i)].next = i + 1 < n ? i + 1 : -1;
        }
        p.lines = std::move(kept);
        p.head = n > 0 ? 0 : -1;
        p.tail = n - 1;
        p.hasRemoved = false;
        p.reindex();
    }
    std::unique_ptr<Cp932> cp;
    if (p.enc == Encoding::Cp932) {
        cp = std::make_unique<Cp932>();
    }
    QByteArray encoded;
    for (Line& l : p.lines) {
        if (l.dirty && p.enc != Encoding::Utf16LE && !encodeLine(p.enc, l.text, encoded, cp.get())) {
            p.enc = Encoding::Utf16LE;
            for (Line& all : p.lines) {
                all.dirty = true;
                all.eol = Eol::None;
            }
            break;
        }
    }
    QByteArray out;
    out.reserve(p.bytes.size() + 4096);
    const bool wide = p.enc == Encoding::Utf16LE;
    if (wide) {
        out += QByteArray("\xFF\xFE", 2);
    } else if (p.enc == Encoding::Utf8Bom) {
        out += "\xEF\xBB\xBF";
    }
    for (int i = p.head; i >= 0; i = p.lines[size_t(i)].next) {
        Line& l = p.lines[size_t(i)];
        if (wide) {
            // UTF-16 text is exactly its bytes: nothing else is kept of the line.
            const qsizetype at = out.size();
            out.resize(at + 2 * l.text.size());
            qToLittleEndian<quint16>(l.text.constData(), l.text.size(), out.data() + at);
        } else {
            const qsizetype at = out.size();
            if (l.dirty) {
                encodeLine(p.enc, l.text, encoded, cp.get());
                out += encoded;
            } else {
                out += QByteArrayView(p.bytes.constData() + l.rawAt, l.rawSize);
            }
            l.rawAt = at;
            l.rawSize = out.size() - at;
        }
        l.dirty = false;
        if (l.eol == Eol::None) {
            l.eol = Eol::CrLf; // every line, the last included, ends with CR LF once written by us
        }
        out += p.eolBytes(l.eol);
    }
    p.bytes = out;
    if (wide && kViewsOfBytes) {
        // The lines become views of the new bytes: changed lines give their copies back and the
        // old bytes are freed.
        qsizetype at = 2;
        for (int i = p.head; i >= 0; i = p.lines[size_t(i)].next) {
            Line& l = p.lines[size_t(i)];
            const qsizetype n = l.text.size();
            l.text = viewOf(out, at, n);
            at += 2 * n + p.eolBytes(l.eol).size();
        }
        p.viewed = out;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// File system: stat identity, reading, the sidecar lock and the atomic replace

struct StatKey {
    qint64 dev = 0, ino = 0, size = 0, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const StatKey&) const = default;
};

#ifndef Q_OS_WIN

StatKey keyOf(const struct stat& st) {
    return StatKey{qint64(st.st_dev),         qint64(st.st_ino),          qint64(st.st_size),
                   qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec),
                   qint64(st.st_ctim.tv_nsec)};
}

bool statPath(const QByteArray& path, StatKey& key) {
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    key = keyOf(st);
    return true;
}

QString errnoText(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

// Reads the whole file. exists is false (and the result true) when there is no file.
bool readFile(const QByteArray& path, QByteArray& bytes, StatKey& key, bool& exists, QString* err,
              struct stat* stOut = nullptr) {
    bytes.clear();
    exists = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        if (err) {
            *err = errnoText(errno);
        }
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (err) {
            *err = QStringLiteral("not a regular file");
        }
        ::close(fd);
        return false;
    }
    exists = true;
    bytes.reserve(qsizetype(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            if (err) {
                *err = errnoText(errno);
            }
            ::close(fd);
            return false;
        }
        if (r == 0) {
            break;
        }
        bytes.append(buf, r);
    }
    key = keyOf(st);
    if (stOut) {
        *stOut = st;
    }
    ::close(fd);
    return true;
}

class FileLock {
public:
    bool acquire(const QByteArray& lockPath, QString* err) {
        fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0 && errno == EACCES) {
            fd_ = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }
        if (fd_ < 0) {
            if (err) {
                *err = errnoText(errno);
            }
            return false;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                if (err) {
                    *err = errnoText(errno);
                }
                return false;
            }
        }
        return true;
    }
    ~FileLock() {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }

private:
    int fd_ = -1;
};

bool writeAll(int fd, const QByteArray& b) {
    const char* p = b.constData();
    qsizetype left = b.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(left));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        p += w;
        left -= w;
    }
    return true;
}

bool replaceFile(const QByteArray& target, const QByteArray& tmp, const QByteArray& dir, const QByteArray& content,
                 const struct stat* old, QString* err) {
    ::unlink(tmp.constData()); // a leftover of a writer that died; we hold the lock
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          old ? (old->st_mode & 07777) : 0666);
    if (fd < 0) {
        if (err) {
            *err = errnoText(errno);
        }
        return false;
    }
    bool ok = true;
    int e = 0;
    if (old) {
        // Keep the file's permissions (umask must not narrow them): a file that would come back
        // with other permissions is not written.
        if (::fchmod(fd, old->st_mode & 07777) != 0) {
            ok = false;
            e = errno;
        }
        // Keep its owner and group where we may; an unprivileged writer of another user's
        // (group-writable) file cannot, and the new file is then its own.
        if (ok && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0 && errno != EPERM) {
            ok = false;
            e = errno;
        }
    }
    if (ok && !writeAll(fd, content)) {
        ok = false;
        e = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        e = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(tmp.constData(), target.constData()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.constData());
        if (err) {
            *err = errnoText(e);
        }
        return false;
    }
    // Make the rename itself durable. A folder that cannot be synced at all (EINVAL: the file
    // system has no such operation) is accepted; an I/O error is reported, the file being in
    // place but perhaps not on disk.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        const int r = ::fsync(dfd);
        const int fe = errno;
        ::close(dfd);
        if (r != 0 && fe != EINVAL) {
            if (err) {
                *err = errnoText(fe);
            }
            return false;
        }
    }
    return true;
}

#else // Q_OS_WIN: the same steps on Qt's portable file classes.

bool statPath(const QByteArray& path, StatKey& key) {
    QFileInfo fi(QFile::decodeName(path));
    if (!fi.isFile()) {
        return false;
    }
    const QDateTime m = fi.lastModified();
    key = StatKey{0, 0, fi.size(), m.toSecsSinceEpoch(), m.time().msec(), 0, 0};
    return true;
}

#endif

// ---------------------------------------------------------------------------------------------
// The cache

struct CacheEntry {
    QByteArray path; // the name encoded for the file system, kept to save converting it per read
    StatKey key;
    std::shared_ptr<const Parsed> parsed;
    quint64 lastUse = 0;
};

constexpr int kCacheLimit = 64;
std::mutex g_mutex;
QHash<QString, CacheEntry> g_cache;
quint64 g_clock = 0;
std::atomic<bool> g_cacheOn{true};

void remember(const QString& file, const StatKey& key, std::shared_ptr<const Parsed> p) {
    if (!g_cacheOn.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_cache.size() >= kCacheLimit && !g_cache.contains(file)) {
        auto oldest = g_cache.begin();
        for (auto it = g_cache.begin(); it != g_cache.end(); ++it) {
            if (it->lastUse < oldest->lastUse) {
                oldest = it;
            }
        }
        g_cache.erase(oldest);
    }
    g_cache.insert(file, CacheEntry{QFile::encodeName(file), key, std::move(p), ++g_clock});
}

// The parsed file, or null when there is none (or it cannot be read).
std::shared_ptr<const Parsed> load(const QString& file) {
    QByteArray path;
    StatKey cachedKey;
    std::shared_ptr<const Parsed> cached;
    if (g_cacheOn.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_cache.find(file);
        if (it != g_cache.end()) {
            it->lastUse = ++g_clock;
            path = it->path;
            cachedKey = it->key;
            cached = it->parsed;
        }
    }
    if (path.isEmpty()) {
        path = QFile::encodeName(file);
    }
    StatKey now;
    if (!statPath(path, now)) {
        return nullptr;
    }
    if (cached && cachedKey == now) {
        return cached;
    }
    QByteArray bytes;
    StatKey key;
    bool exists = false;
#ifndef Q_OS_WIN
    if (!readFile(path, bytes, key, exists, nullptr) || !exists) {
        return nullptr;
    }
#else
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    bytes = f.readAll();
    key = now;
#endif
    std::shared_ptr<const Parsed> p = parse(bytes);
    remember(file, key, p);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Writing: lock, re-read when changed, mutate, replace

// The parse to change: the cached one itself when no one else holds it (the cache forgets it; a
// successful write remembers the result), else a copy. A large file is then not copied per write.
Parsed takeForChange(const QString& file, std::shared_ptr<const Parsed> p) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_cache.find(file);
        if (it != g_cache.end() && it->parsed == p) {
            g_cache.erase(it);
        }
    }
    if (p.use_count() == 1) {
        // Made by parse() or a write as a mutable object, only ever shared as const.
        return std::move(const_cast<Parsed&>(*p));
    }
    return *p;
}

// Returns true when it changed the file's lines; sets *err (and returns false) to refuse.
using Mutation = bool (*)(Parsed& p, const QString& section, const QString& key, const QString& value, QString* err);

// The changes of a write or a batch, replayed on the file as it is found under the lock. Returns
// true when it changed the file's lines; sets *err (and returns false) to refuse.
using Replay = std::function<bool(Parsed& p, QString* err)>;

std::atomic<quint64> g_replaces{0};

// One lock, one read, the changes, one atomic replace. prepared, when given, is the outcome of
// the changes on the parse of some bytes (its bytes member); it is used as it is when the file
// still holds exactly those bytes, so that a batch is not applied twice.
bool modify(const QString& file, Parsed* prepared, const Replay& replay, QString* error) {
    QString reason;
    auto fail = [&](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (file.isEmpty()) {
        return fail(QStringLiteral("no file name"));
    }
    // Follow a symbolic link so that its target, not the link, is replaced.
    QFileInfo fi(file);
    QString target = fi.absoluteFilePath();
    if (fi.isSymLink()) {
        const QString canon = fi.canonicalFilePath();
        target = canon.isEmpty() ? fi.symLinkTarget() : canon;
    }
    const QFileInfo ti(target);
    const QString dir = ti.absolutePath();
    const QString base = ti.fileName();

#ifndef Q_OS_WIN
    FileLock lock;
    if (!lock.acquire(QFile::encodeName(dir + u"/." + base + u".lock"), &reason)) {
        return fail(reason);
    }
    const QByteArray targetPath = QFile::encodeName(target);
    QByteArray bytes;
    StatKey key0;
    bool exists = false;
    struct stat st;
    if (!readFile(targetPath, bytes, key0, exists, &reason, &st)) {
        return fail(reason);
    }
    if (exists && ((st.st_mode & 0222) == 0 || ::access(targetPath.constData(), W_OK) != 0)) {
        return fail(QStringLiteral("the file is read-only"));
    }
#else
    QLockFile lock(dir + u"/." + base + u".lock");
    if (!lock.lock()) {
        return fail(QStringLiteral("cannot lock the file"));
    }
    QFile in(target);
    const bool exists = in.exists();
    QByteArray bytes;
    if (exists) {
        if (!in.open(QIODevice::ReadOnly)) {
            return fail(in.errorString());
        }
        bytes = in.readAll();
        in.close();
        if (!QFileInfo(target).isWritable()) {
            return fail(QStringLiteral("the file is read-only"));
        }
    }
#endif

    Parsed p;
    if (prepared && prepared->bytes == bytes) {
        p = std::move(*prepared);
    } else {
        // Under the lock: reuse our parse only if the file is byte for byte what we parsed.
        std::shared_ptr<const Parsed> cached;
        if (g_cacheOn.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> g(g_mutex);
            auto it = g_cache.find(file);
            if (it != g_cache.end() && it->parsed->bytes == bytes) {
                cached = it->parsed;
            }
        }
        p = cached ? takeForChange(file, std::move(cached)) : std::move(*parse(bytes));
        if (!replay(p, &reason)) {
            if (!reason.isEmpty()) {
                return fail(reason);
            }
            return true; // nothing to change
        }
    }
    const QByteArray out = serialise(p);

#ifndef Q_OS_WIN
    if (!replaceFile(targetPath, QFile::encodeName(dir + u"/." + base + u".tmp~"), QFile::encodeName(dir), out,
                     exists ? &st : nullptr, &reason)) {
        return fail(reason);
    }
    g_replaces.fetch_add(1, std::memory_order_relaxed);
    StatKey after;
    if (statPath(targetPath, after)) {
        remember(file, after, std::make_shared<Parsed>(std::move(p)));
    }
#else
    QSaveFile save(target);
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit()) {
        return fail(save.errorString());
    }
    g_replaces.fetch_add(1, std::memory_order_relaxed);
    flush(file);
#endif
    return true;
}

bool refuseLineBreaks(const QString& section, const QString& key, const QString& value, QString* err) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        *err = QStringLiteral("a line break cannot be stored in a section, key or value");
        return true;
    }
    return false;
}

bool setValue(Parsed& p, const QString& section, const QString& key, const QString& value, QString* err) {
    if (refuseLineBreaks(section, key, value, err)) {
        return false;
    }
    const QString sec = trimBlanks(section);
    const QString k = trimBlanks(key);
    const SectionInfo* s = p.section(sec.toCaseFolded());
    Line nl;
    nl.dirty = true;
    if (s) {
        const int found = p.keyLine(int(s - p.sections.data()), k.toCaseFolded());
        if (found >= 0) {
            Line& l = p.lines[size_t(found)];
            const QString text = nameOf(l) + u'=' + value;
            if (l.text == text) {
                return false;
            }
            l.text = text;
            l.dirty = true;
            l.eol = Eol::None;
            p.classify(l);
            return true; // names and positions unchanged: the index stays valid
        }
        // New key: after the last non-blank line of the section's first occurrence.
        const int h = s->headers.front();
        int after = h;
        p.forOccurrence(h, [&](int i) {
            if (p.lines[size_t(i)].kind != Kind::Blank) {
                after = i;
            }
        });
        nl.text = k + u'=' + value;
        p.classify(nl);
        const int si = int(s - p.sections.data());
        const int at = p.link(std::move(nl), after);
        if (!p.indexNewKey(si, at)) {
            p.reindex();
        }
    } else {
        Line hl;
        hl.dirty = true;
        hl.text = u'[' + sec + u']';
        p.classify(hl);
        nl.text = k + u'=' + value;
        p.classify(nl);
        const int h = p.link(std::move(hl), -1);
        p.link(std::move(nl), h);
        if (!p.indexNewSection(h)) {
            p.reindex();
        }
    }
    return true;
}

bool removeKey(Parsed& p, const QString& section, const QString& key, const QString&, QString*) {
    const SectionInfo* s = p.section(fold(section));
    if (!s) {
        return false;
    }
    const QString fk = fold(key);
    QSet<int> doomed;
    for (int h : s->headers) {
        p.forOccurrence(h, [&](int i) {
            const Line& l = p.lines[size_t(i)];
            if (l.kind == Kind::Key && nameOf(l).toCaseFolded() == fk) {
                doomed.insert(i);
            }
        });
    }
    if (doomed.empty()) {
        return false;
    }
    p.unlink(doomed);
    p.reindex();
    return true;
}

bool removeSection(Parsed& p, const QString& section, const QString&, const QString&, QString*) {
    const SectionInfo* s = p.section(fold(section));
    if (!s) {
        return false;
    }
    QSet<int> doomed;
    for (int h : s->headers) {
        doomed.insert(h);
        p.forOccurrence(h, [&](int i) { doomed.insert(i); });
    }
    p.unlink(doomed);
    p.reindex();
    return true;
}

// Whether m would change the file parsed as p. Only a parse that says "already so" spares the
// lock: a missing or unreadable file always goes the whole way.
bool wouldChange(const Parsed* p, Mutation m, const QString& section, const QString& key, const QString& value) {
    if (!p) {
        return true;
    }
    const SectionInfo* s = p->findSection(section);
    if (m == &removeSection) {
        return s != nullptr;
    }
    const int line = s ? p->findKey(*s, key) : -1;
    if (m == &removeKey) {
        return line >= 0;
    }
    if (line < 0) {
        return true;
    }
    // A value with a line break never matches a line and is refused on the way.
    const Line& l = p->lines[size_t(line)];
    const QString name = nameOf(l);
    const qsizetype n = name.size();
    return !(l.text.size() == n + 1 + value.size() && l.text.startsWith(name) && l.text[n] == u'=' &&
             QStringView(l.text).mid(n + 1) == value);
}

bool changeFile(const QString& file, Mutation m, const QString& section, const QString& key, const QString& value,
                QString* error) {
    if (!wouldChange(load(file).get(), m, section, key, value)) {
        return true;
    }
    return modify(
        file, nullptr, [&](Parsed& p, QString* err) { return m(p, section, key, value, err); }, error);
}

// Reads from a parse (null: no file).
QString readFrom(const Parsed* p, const QString& section, const QString& key, const QString& defaultValue) {
    if (p) {
        if (const SectionInfo* s = p->findSection(section)) {
            const int line = p->findKey(*s, key);
            if (line >= 0) {
                return lineValue(p->lines[size_t(line)]);
            }
        }
    }
    return trimRightBlanks(defaultValue);
}

bool keyExistsIn(const Parsed* p, const QString& section, const QString& key) {
    if (!p) {
        return false;
    }
    const SectionInfo* s = p->findSection(section);
    return s && p->findKey(*s, key) >= 0;
}

QStringList keysIn(const Parsed* p, const QString& section) {
    QStringList out;
    if (p) {
        if (const SectionInfo* s = p->findSection(section)) {
            for (int i : s->keyLinesInOrder) {
                out << nameOf(p->lines[size_t(i)]);
            }
        }
    }
    return out;
}

QList<QPair<QString, QString>> valuesIn(const Parsed* p, const QString& section) {
    QList<QPair<QString, QString>> out;
    if (p) {
        if (const SectionInfo* s = p->findSection(section)) {
            for (int i : s->keyLinesInOrder) {
                const Line& l = p->lines[size_t(i)];
                out.append({nameOf(l), lineValue(l)});
            }
        }
    }
    return out;
}

QStringList sectionsIn(const Parsed* p) {
    QStringList out;
    if (p) {
        for (const SectionInfo& s : p->sections) {
            out << s.name;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString readString(const QString& file, const QString& section, const QString& key, const QString& defaultValue) {
    return readFrom(load(file).get(), section, key, defaultValue);
}

bool keyExists(const QString& file, const QString& section, const QString& key) {
    return keyExistsIn(load(file).get(), section, key);
}

QStringList sectionKeys(const QString& file, const QString& section) {
    return keysIn(load(file).get(), section);
}

QList<QPair<QString, QString>> sectionValues(const QString& file, const QString& section) {
    return valuesIn(load(file).get(), section);
}

QStringList sectionNames(const QString& file) {
    return sectionsIn(load(file).get());
}

bool writeString(const QString& file, const QString& section, const QString& key, const QString& value,
                 QString* error) {
    return changeFile(file, &setValue, section, key, value, error);
}

bool deleteKey(const QString& file, const QString& section, const QString& key, QString* error) {
    return changeFile(file, &removeKey, section, key, QString(), error);
}

bool eraseSection(const QString& file, const QString& section, QString* error) {
    return changeFile(file, &removeSection, section, QString(), QString(), error);
}

void flush(const QString& file) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache.remove(file);
}

Encoding fileEncoding(const QString& file) {
    const auto p = load(file);
    return p ? p->enc : Encoding::Utf16LE;
}

void setCacheEnabled(bool on) {
    g_cacheOn.store(on);
    if (!on) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_cache.clear();
    }
}

bool cacheEnabled() {
    return g_cacheOn.load();
}

quint64 replaceCount() {
    return g_replaces.load();
}

// ---------------------------------------------------------------------------------------------
// Batches

struct Batch::Impl {
    struct Op {
        Mutation m;
        QString section, key, value;
    };
    QString file;
    bool loaded = false;
    std::shared_ptr<const Parsed> base; // the file when the batch first looked at it
    std::unique_ptr<Parsed> work;       // base with the pending changes, made at the first change
    std::vector<Op> ops;

    const Parsed* view() {
        if (work) {
            return work.get();
        }
        if (!loaded) {
            base = load(file);
            loaded = true;
        }
        return base.get();
    }

    bool change(Mutation m, const QString& section, const QString& key, const QString& value, QString* error) {
        const Parsed* v = view();
        if (v && !wouldChange(v, m, section, key, value)) {
            return true;
        }
        if (!work) {
            work = std::make_unique<Parsed>(v ? takeForChange(file, std::move(base)) : std::move(*parse(QByteArray())));
        }
        QString reason;
        if (!m(*work, section, key, value, &reason)) {
            if (!reason.isEmpty()) {
                if (error) {
                    *error = reason;
                }
                return false;
            }
            return true;
        }
        ops.push_back(Op{m, section, key, value});
        return true;
    }

    void reset() {
        loaded = false;
        base.reset();
        work.reset();
        ops.clear();
    }
};

Batch::Batch(const QString& file) : d(std::make_unique<Impl>()) {
    d->file = file;
}

Batch::~Batch() = default;

const QString& Batch::file() const {
    return d->file;
}

bool Batch::pending() const {
    return !d->ops.empty();
}

QString Batch::readString(const QString& section, const QString& key, const QString& defaultValue) {
    return readFrom(d->view(), section, key, defaultValue);
}

bool Batch::keyExists(const QString& section, const QString& key) {
    return keyExistsIn(d->view(), section, key);
}

QStringList Batch::sectionKeys(const QString& section) {
    return keysIn(d->view(), section);
}

QList<QPair<QString, QString>> Batch::sectionValues(const QString& section) {
    return valuesIn(d->view(), section);
}

QStringList Batch::sectionNames() {
    return sectionsIn(d->view());
}

bool Batch::writeString(const QString& section, const QString& key, const QString& value, QString* error) {
    return d->change(&setValue, section, key, value, error);
}

bool Batch::deleteKey(const QString& section, const QString& key, QString* error) {
    return d->change(&removeKey, section, key, QString(), error);
}

bool Batch::eraseSection(const QString& section, QString* error) {
    return d->change(&removeSection, section, QString(), QString(), error);
}

bool Batch::commit(QString* error) {
    if (d->ops.empty()) {
        d->reset();
        return true;
    }
    const auto replay = [this](Parsed& p, QString* err) {
        bool changed = false;
        for (const Impl::Op& op : d->ops) {
            QString reason;
            if (op.m(p, op.section, op.key, op.value, &reason)) {
                changed = true;
            } else if (!reason.isEmpty()) {
                *err = reason;
                return false;
            }
        }
        return changed;
    };
    const bool ok = modify(d->file, d->work.get(), replay, error);
    d->reset();
    return ok;
}

} // namespace PrivateProfile
