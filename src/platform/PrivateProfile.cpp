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
#include <unordered_map>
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

QString fold(const QString& name);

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
//
// A large file stays small in memory: its bytes are kept once (in a UTF-16 file the lines are
// read in place), each line costs five bytes (where its text starts; what it is, its line end
// and whether it changed), sections are found through a sorted array of 32-bit hashes of their
// folded names, and keys along their section's lines (a section of many keys gets such an array
// of its own when first read). Names and values are found in the text when asked for.

// Blank: nothing but blanks. Other: text that is neither a section header nor an entry (kept
// where it stands, never matched).
enum class Kind : quint8 { Blank, Other, Comment, Section, Key };

// A line's stored end. None: a last line without one, or a line that gets CR LF when written.
enum class Eol : quint8 { None, Cr, Lf, CrLf };

// A line's kind, end and whether its text was changed, in one byte.
struct LineInfo {
    quint8 bits = 0;
    Kind kind() const { return Kind(bits & 7); }
    Eol eol() const { return Eol((bits >> 3) & 3); }
    bool edited() const { return (bits & 0x20) != 0; }
    void setKind(Kind k) { bits = quint8((bits & ~7) | quint8(k)); }
    void setEol(Eol e) { bits = quint8((bits & ~0x18) | (quint8(e) << 3)); }
    void setEdited() { bits = quint8(bits | 0x20); }
};

Eol eolOf(QChar a, QChar b) {
    if (a == u'\r') {
        return b == u'\n' ? Eol::CrLf : Eol::Cr;
    }
    return a == u'\n' ? Eol::Lf : Eol::None;
}

QStringView trimBlanksView(QStringView s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b])) {
        ++b;
    }
    while (e > b && isBlank(s[e - 1])) {
        --e;
    }
    return s.mid(b, e - b);
}

// What the line starting at d[from] is; end is set to where it ends (its CR or LF, or n). One
// pass over the line, as a large file is classified line by line.
Kind scanLine(const char16_t* d, qsizetype from, qsizetype n, qsizetype& end) {
    qsizetype p = from;
    while (p < n && (d[p] == u' ' || d[p] == u'\t')) {
        ++p;
    }
    const char16_t first = p < n ? d[p] : u'\n';
    bool equals = false;
    qsizetype close = -1;
    qsizetype q = p;
    for (; q < n; ++q) {
        const char16_t c = d[q];
        // CR, LF and "=" are below 64: one mask tells them from the other characters there.
        constexpr quint64 kMarks = (quint64(1) << u'\r') | (quint64(1) << u'\n') | (quint64(1) << u'=');
        if (c < 64) {
            if ((kMarks >> c) & 1) {
                if (c != u'=') {
                    break;
                }
                equals = true;
            }
        } else if (c == u']') {
            close = q;
        }
    }
    end = q;
    if (first == u'\r' || first == u'\n') {
        return Kind::Blank;
    }
    if (first == u';') {
        return Kind::Comment;
    }
    // A header needs its closing bracket; the name runs to the last one.
    if (first == u'[' && close > p) {
        return Kind::Section;
    }
    // An entry needs its "=": a line of bare text is kept but is no key.
    return equals ? Kind::Key : Kind::Other;
}

Kind classify(QStringView t) {
    qsizetype end = 0;
    return scanLine(t.utf16(), 0, t.size(), end);
}

// The section name of a header line or the key name of an entry, blanks around it dropped.
QStringView nameIn(QStringView t, Kind k) {
    qsizetype p = 0;
    while (p < t.size() && isBlank(t[p])) {
        ++p;
    }
    if (k == Kind::Section) {
        return trimBlanksView(t.mid(p + 1, t.lastIndexOf(u']') - p - 1));
    }
    if (k == Kind::Key) {
        return trimBlanksView(t.mid(p, t.indexOf(u'=', p) - p));
    }
    return QStringView();
}

// The value a read returns for a key line: the text after the first "=", blanks dropped, then
// one pair of enclosing quotes.
QString valueIn(QStringView t) {
    QStringView v = trimBlanksView(t.mid(t.indexOf(u'=') + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.mid(1, v.size() - 2);
    }
    return v.toString();
}

// Names are compared case-folded. Names of ASCII and CJK characters (nearly all) are folded as
// they are hashed or compared, without a copy; others are folded as a whole.

// Whether c folds to itself alone (with the ASCII capitals folded here): ASCII, and the CJK
// block from U+3000 (symbols, kana, ideographs), where no character has a case.
bool foldsInPlace(char16_t c) {
    return c < 0x80 || (c >= 0x3000 && c <= 0x9FFF);
}

char16_t asciiFolded(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool foldsInPlace(QStringView s) {
    for (QChar c : s) {
        if (!foldsInPlace(c.unicode())) {
            return false;
        }
    }
    return true;
}

// A name trimmed of blanks and case-folded. ASCII and CJK names fold without the general case
// tables; one already folded is returned as it is, without a copy.
QString fold(const QString& name) {
    QString t = trimBlanks(name);
    if (!foldsInPlace(QStringView(t))) {
        return t.toCaseFolded();
    }
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (asciiFolded(c) != c) {
            QChar* d = t.data(); // detaches once
            for (qsizetype j = i; j < t.size(); ++j) {
                d[j] = QChar(asciiFolded(d[j].unicode()));
            }
            break;
        }
    }
    return t;
}

constexpr quint32 kHashStart = 2166136261u; // FNV-1a over folded UTF-16 units
quint32 hashStep(quint32 h, char16_t folded) {
    return (h ^ folded) * 16777619u;
}

// The hash of a name's case folding.
quint32 foldedHash(QStringView name) {
    quint32 h = kHashStart;
    for (QChar c : name) {
        if (!foldsInPlace(c.unicode())) {
            h = kHashStart;
            for (QChar f : name.toString().toCaseFolded()) {
                h = hashStep(h, f.unicode());
            }
            return h;
        }
        h = hashStep(h, asciiFolded(c.unicode()));
    }
    return h;
}

// Whether name folds to folded.
bool sameFolded(QStringView name, QStringView folded) {
    if (foldsInPlace(name)) {
        if (name.size() != folded.size()) {
            return false;
        }
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (asciiFolded(name[i].unicode()) != folded[i].unicode()) {
                return false;
            }
        }
        return true;
    }
    return name.toString().toCaseFolded() == folded;
}

// A caller's name made ready for lookups: blanks around it dropped, its folded hash taken in the
// same pass. A name of ASCII and CJK characters (nearly all) is compared as it stands, folded
// character by character; others are folded as a whole once.
class Probe {
public:
    explicit Probe(QStringView raw) : name_(trimBlanksView(raw)) {
        quint32 h = kHashStart;
        for (QChar c : name_) {
            if (!foldsInPlace(c.unicode())) {
                inPlace_ = false;
                folded_ = name_.toString().toCaseFolded();
                hash_ = foldedHash(folded_);
                return;
            }
            h = hashStep(h, asciiFolded(c.unicode()));
        }
        hash_ = h;
    }
    quint32 hash() const { return hash_; }

    // Whether a name in the file folds to the same as this one.
    bool matches(QStringView line) const {
        if (inPlace_) {
            if (line.size() == name_.size()) {
                if (std::memcmp(line.data(), name_.data(), size_t(line.size()) * sizeof(QChar)) == 0) {
                    return true; // spelt as stored, the usual case
                }
                qsizetype i = 0;
                for (; i < line.size(); ++i) {
                    const char16_t c = line[i].unicode();
                    if (!foldsInPlace(c)) {
                        break; // folded as a whole below
                    }
                    if (asciiFolded(c) != asciiFolded(name_[i].unicode())) {
                        return false;
                    }
                }
                if (i == line.size()) {
                    return true;
                }
            } else if (foldsInPlace(line)) {
                return false;
            }
        }
        return sameFolded(line, folded());
    }

    // The case folding of the name.
    QString folded() const {
        if (!inPlace_) {
            return folded_;
        }
        QString f = name_.toString();
        for (QChar& c : f) {
            c = QChar(asciiFolded(c.unicode()));
        }
        return f;
    }

private:
    QStringView name_;
    QString folded_; // names that are not folded in place
    quint32 hash_ = kHashStart;
    bool inPlace_ = true;
};

// What a write compares to know whether a file is still what a parse stands for: its size and
// a 64-bit hash of its bytes, computed over fixed blocks so that the bytes may come in pieces of
// any size (as they are read, or as a write produces them).
struct Fingerprint {
    qint64 size = 0;
    quint64 hash = 0;
    bool operator==(const Fingerprint&) const = default;
};

class Fingerprinter {
public:
    void add(QByteArrayView v) {
        size_ += v.size();
        const char* d = v.data();
        qsizetype n = v.size();
        if (pending_ > 0) {
            const qsizetype take = std::min(n, kBlock - pending_);
            std::memcpy(buf_.get() + pending_, d, size_t(take));
            pending_ += take;
            d += take;
            n -= take;
            if (pending_ < kBlock) {
                return;
            }
            block(buf_.get(), kBlock);
            pending_ = 0;
        }
        while (n >= kBlock) {
            block(d, kBlock);
            d += kBlock;
            n -= kBlock;
        }
        if (n > 0) {
            if (!buf_) {
                buf_.reset(new char[kBlock]);
            }
            std::memcpy(buf_.get(), d, size_t(n));
            pending_ = n;
        }
    }
    Fingerprint result() {
        if (pending_ > 0) {
            block(buf_.get(), pending_);
            pending_ = 0;
        }
        return Fingerprint{size_, hash_};
    }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 16;
    void block(const char* d, qsizetype n) {
        // 64 bits on every platform: two 32-bit hashes where size_t is 32 bits wide.
        if constexpr (sizeof(size_t) >= 8) {
            hash_ = qHashBits(d, size_t(n), size_t(hash_));
        } else {
            hash_ = (quint64(qHashBits(d, size_t(n), size_t(hash_ >> 32))) << 32) |
                    qHashBits(d, size_t(n), size_t(hash_) ^ 0x5851F42Du);
        }
    }
    std::unique_ptr<char[]> buf_;
    qsizetype pending_ = 0;
    qint64 size_ = 0;
    quint64 hash_ = 0x9E3779B97F4A7C15ull;
};

Fingerprint fingerprintOf(QByteArrayView bytes) {
    Fingerprinter f;
    f.add(bytes);
    return f.result();
}

// Offsets into the text are 32-bit and line numbers int: a file above 1 GiB is not read (its
// values read as the defaults) and a write to it is refused.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

// On a little-endian machine the lines of a UTF-16 file are read in place, in the file's bytes.
constexpr bool kViewsOfBytes = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Room for n items and some more: the tables of a large file take the lines and sections a
// session adds without being copied to grow.
size_t roomFor(size_t n) {
    return n + n / 64 + 64;
}

// Sections with many keys get an index of their keys when first looked up; smaller ones are read
// line by line. Guarded, as one parse may be read by several threads; a copy starts empty.
struct BigSectionIndexes {
    struct Entry {
        quint32 hash;
        qint32 line;
    };
    std::mutex mutex;
    std::unordered_map<int, std::vector<Entry>> bySection; // each sorted by hash, then file order
    std::unordered_map<int, int> linearLookups;            // lookups read line by line, per section

    BigSectionIndexes() = default;
    BigSectionIndexes(const BigSectionIndexes&) {}
    BigSectionIndexes& operator=(const BigSectionIndexes&) {
        clear();
        return *this;
    }
    BigSectionIndexes(BigSectionIndexes&& o) noexcept
        : bySection(std::move(o.bySection)), linearLookups(std::move(o.linearLookups)) {}
    BigSectionIndexes& operator=(BigSectionIndexes&& o) noexcept {
        bySection = std::move(o.bySection);
        linearLookups = std::move(o.linearLookups);
        return *this;
    }
    void clear() {
        bySection.clear();
        linearLookups.clear();
    }
};

// A section is read line by line up to this many keys.
constexpr int kKeysReadInLine = 48;
// A section of more than this many keys is indexed as well once it was read line by line
// kLinearLookupsBeforeIndex times in one parse: a batch that writes many keys (a whole set of
// looks) looks up each of them, and then pays for the index once instead of a reading per key.
constexpr int kKeysIndexedWhenRepeated = 8;
constexpr int kLinearLookupsBeforeIndex = 3;

struct Parsed {
    Encoding enc = Encoding::Utf16LE; // as the file is on disk, and as it will be written
    Fingerprint disk;                 // the file's content this parse stands for
    QByteArray bytes;                 // the file as read (its untouched lines are written from it)
    bool viewsBytes = false;          // the text is the UTF-16 in bytes; otherwise it is decoded
    bool hasRaw = false;              // lines keep where their stored bytes are (rawAt)
    QString decoded;                  // the text of other files, one '\n' after each line
    std::vector<QString> edits;       // the text of changed and new lines

    // Lines are numbered in file order when parsed; each is followed by the next number, unless
    // it was relinked. New lines get the next free numbers and are linked where they belong (a
    // new key moves no line); removed lines are unlinked and the lines numbered afresh.
    std::vector<quint32> at;    // a line's first unit in the text, or its text's place in edits
    std::vector<quint32> rawAt; // files not in UTF-16: where its stored bytes start
    std::vector<LineInfo> info;
    int baseLines = 0;              // lines numbered in file order
    std::vector<bool> relinkedMark; // lines whose successor is in relinked (empty: none)
    QHash<qint32, qint32> relinked; // line -> the line after it (-1: none)
    int head = -1, tail = -1;
    bool inFileOrder = true;    // line numbers follow the file order
    bool numberedAsRead = true; // lines i and i + 1 (both below baseLines) follow in the bytes

    // The index of sections. A section is its number (in file order of first appearance); its
    // name is the first spelling, in its first header line.
    struct Entry {
        quint32 hash;
        qint32 value;
        bool operator<(const Entry& o) const { return hash != o.hash ? hash < o.hash : value < o.value; }
    };
    std::vector<Entry> sectionHash;                      // folded name -> section, sorted
    std::vector<qint32> sectionHeader;                   // the first header line of each section
    std::vector<std::pair<qint32, qint32>> extraHeaders; // (section, header) of later occurrences
    mutable BigSectionIndexes big;

    int lineCount() const { return int(info.size()); }

    int nextOf(int i) const {
        if (size_t(i) < relinkedMark.size() && relinkedMark[size_t(i)]) {
            return relinked.value(i, -1);
        }
        return i + 1 < baseLines ? i + 1 : -1;
    }
    void setNext(int i, int j) {
        if (relinkedMark.size() < info.size()) {
            relinkedMark.resize(info.size());
        }
        relinkedMark[size_t(i)] = true;
        relinked.insert(i, j);
    }

    QStringView base() const {
        if (viewsBytes) {
            return bytes.size() < 2
                       ? QStringView()
                       : QStringView(reinterpret_cast<const QChar*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        }
        return decoded;
    }

    QStringView text(int i) const {
        if (info[size_t(i)].edited()) {
            return edits[at[size_t(i)]];
        }
        const QStringView b = base();
        const qsizetype s = at[size_t(i)];
        qsizetype e = s;
        while (e < b.size() && b[e] != u'\r' && b[e] != u'\n') {
            ++e;
        }
        return b.mid(s, e - s);
    }

    // The stored bytes of an unchanged line of a file not in UTF-16, without its line end.
    QByteArrayView raw(int i) const {
        const char* d = bytes.constData();
        const qsizetype n = bytes.size();
        const qsizetype s = rawAt[size_t(i)];
        qsizetype e = s;
        while (e < n && d[e] != '\r' && d[e] != '\n') {
            ++e;
        }
        return QByteArrayView(d + s, e - s);
    }

    Kind kind(int i) const { return info[size_t(i)].kind(); }
    QStringView name(int i) const {
        if (kind(i) == Kind::Key && !info[size_t(i)].edited()) {
            // Read in place up to the "=", which an entry has before its line end: the line's end
            // need not be found first.
            return nameIn(base().sliced(at[size_t(i)]), Kind::Key);
        }
        return nameIn(text(i), kind(i));
    }

    // The folded hash of a key line's name, read in place for the usual unchanged ASCII name.
    quint32 keyHash(int i) const {
        if (!info[size_t(i)].edited()) {
            const QStringView b = base();
            const char16_t* d = b.utf16();
            const qsizetype n = b.size();
            qsizetype p = at[size_t(i)];
            while (p < n && (d[p] == u' ' || d[p] == u'\t')) {
                ++p;
            }
            quint32 h = kHashStart;
            quint32 trimmed = h; // the hash up to the last non-blank character
            for (; p < n && d[p] != u'='; ++p) {
                const char16_t c = d[p];
                if (!foldsInPlace(c)) {
                    return foldedHash(name(i));
                }
                h = hashStep(h, asciiFolded(c));
                if (c != u' ' && c != u'\t') {
                    trimmed = h;
                }
            }
            return trimmed;
        }
        return foldedHash(name(i));
    }

    // Gives line i new text (its end becomes CR LF).
    void setText(int i, QString t) {
        LineInfo& li = info[size_t(i)];
        li.setKind(classify(t));
        li.setEol(Eol::None);
        if (li.edited()) {
            edits[at[size_t(i)]] = std::move(t);
            return;
        }
        li.setEdited();
        at[size_t(i)] = quint32(edits.size());
        edits.push_back(std::move(t));
    }

    // Adds a line after line `after` (-1: at the end); returns its number.
    int addLine(QString t, int after) {
        const int n = lineCount();
        LineInfo li;
        li.setKind(classify(t));
        li.setEdited();
        info.push_back(li);
        at.push_back(quint32(edits.size()));
        edits.push_back(std::move(t));
        if (hasRaw) {
            rawAt.push_back(0);
        }
        if (after < 0) {
            after = tail;
        }
        if (after != tail) {
            inFileOrder = false;
        }
        setNext(n, after >= 0 ? nextOf(after) : head);
        if (after >= 0) {
            setNext(after, n);
        } else {
            head = n;
        }
        if (after == tail) {
            tail = n;
        }
        return n;
    }

    // Takes the given lines out of the file and rebuilds the index.
    void remove(const QSet<int>& doomed) {
        renumber(&doomed);
        reindex();
    }

    // The lines of the section occurrence whose header is at h, the header excluded.
    template <class F> void forOccurrence(int h, F f) const {
        for (int i = nextOf(h); i >= 0 && kind(i) != Kind::Section; i = nextOf(i)) {
            f(i);
        }
    }

    // Every header line of section s, in file order.
    template <class F> void forHeaders(int s, F f) const {
        f(int(sectionHeader[size_t(s)]));
        auto it = std::lower_bound(extraHeaders.begin(), extraHeaders.end(), std::make_pair(s, qint32(-1)));
        for (; it != extraHeaders.end() && it->first == s; ++it) {
            f(int(it->second));
        }
    }

    // The section of a name, or -1.
    int section(const QString& folded) const { return section(Probe(folded)); }
    int section(const Probe& probe) const {
        const quint32 h = probe.hash();
        auto it = std::lower_bound(sectionHash.begin(), sectionHash.end(), Entry{h, -1});
        for (; it != sectionHash.end() && it->hash == h; ++it) {
            if (probe.matches(name(sectionHeader[size_t(it->value)]))) {
                return it->value;
            }
        }
        return -1;
    }

    // The line of the first occurrence of a key in section s, or -1.
    int keyLine(int s, const QString& folded) const { return keyLine(s, Probe(folded)); }
    int keyLine(int s, const Probe& probe) const {
        const quint32 h = probe.hash();
        {
            std::lock_guard<std::mutex> g(big.mutex);
            auto it = big.bySection.find(s);
            if (it != big.bySection.end()) {
                const auto& v = it->second;
                auto e = std::lower_bound(v.begin(), v.end(), h, [](const auto& x, quint32 y) { return x.hash < y; });
                for (; e != v.end() && e->hash == h; ++e) {
                    if (probe.matches(name(e->line))) {
                        return e->line;
                    }
                }
                return -1;
            }
        }
        int found = -1;
        int keys = 0;
        forHeaders(s, [&](int hd) {
            forOccurrence(hd, [&](int i) {
                if (kind(i) == Kind::Key) {
                    ++keys;
                    if (found < 0 && keyHash(i) == h && probe.matches(name(i))) {
                        found = i;
                    }
                }
            });
        });
        bool index = keys > kKeysReadInLine;
        if (!index && keys > kKeysIndexedWhenRepeated) {
            std::lock_guard<std::mutex> g(big.mutex);
            index = ++big.linearLookups[s] >= kLinearLookupsBeforeIndex;
        }
        if (index) {
            indexSection(s);
        }
        return found;
    }

    // Builds the key index of a section with many keys.
    void indexSection(int s) const {
        std::vector<BigSectionIndexes::Entry> v;
        forHeaders(s, [&](int hd) {
            forOccurrence(hd, [&](int i) {
                if (kind(i) == Kind::Key) {
                    v.push_back({keyHash(i), i});
                }
            });
        });
        // Equal hashes stay in file order, so that the first occurrence of a name is met first.
        std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
        std::lock_guard<std::mutex> g(big.mutex);
        big.bySection[s] = std::move(v);
    }

    // Lookups by a caller's name.
    int findSection(const QString& name) const { return section(Probe(name)); }
    int findKey(int s, const QString& key) const { return keyLine(s, Probe(key)); }

    // Keeps the index after the key line `at` was added to section s, after its other lines,
    // without rebuilding it: a write to a large file costs what it changes, not the file's size.
    // False when the line did not come out as a new key (a key name that reads as a comment or a
    // header, or a name that is already there): the caller then rebuilds the index.
    bool indexNewKey(int s, int line) {
        if (kind(line) != Kind::Key) {
            return false;
        }
        const quint32 h = keyHash(line);
        std::lock_guard<std::mutex> g(big.mutex);
        auto it = big.bySection.find(s);
        if (it != big.bySection.end()) {
            auto& v = it->second;
            auto e = std::lower_bound(v.begin(), v.end(), h, [](const auto& x, quint32 y) { return x.hash < y; });
            const QString folded = name(line).toString().toCaseFolded();
            for (; e != v.end() && e->hash == h; ++e) {
                if (sameFolded(name(e->line), folded)) {
                    return false;
                }
            }
            v.insert(e, BigSectionIndexes::Entry{h, line});
        }
        return true;
    }

    // The same for a new section header at line h, at the end of the file.
    bool indexNewSection(int h) {
        if (kind(h) != Kind::Section) {
            return false;
        }
        const QString folded = name(h).toString().toCaseFolded();
        if (section(folded) >= 0) {
            return false;
        }
        const qint32 s = qint32(sectionHeader.size());
        sectionHeader.push_back(h);
        const Entry e{foldedHash(folded), s};
        sectionHash.insert(std::upper_bound(sectionHash.begin(), sectionHash.end(), e), e);
        return true;
    }

    // Numbers the lines in file order, dropping those given.
    void renumber(const QSet<int>* doomed = nullptr) {
        std::vector<quint32> at2, raw2;
        std::vector<LineInfo> info2;
        at2.reserve(roomFor(at.size()));
        info2.reserve(roomFor(info.size()));
        raw2.reserve(hasRaw ? roomFor(rawAt.size()) : 0);
        for (int i = head; i >= 0; i = nextOf(i)) {
            if (doomed && doomed->contains(i)) {
                continue;
            }
            at2.push_back(at[size_t(i)]);
            info2.push_back(info[size_t(i)]);
            if (hasRaw) {
                raw2.push_back(rawAt[size_t(i)]);
            }
        }
        at = std::move(at2);
        info = std::move(info2);
        rawAt = std::move(raw2);
        baseLines = lineCount();
        numberedAsRead = false;
        relinked.clear();
        relinkedMark.clear();
        head = baseLines > 0 ? 0 : -1;
        tail = baseLines - 1;
        inFileOrder = true;
    }

    // Builds the index of sections: headers of equal folded names are one section, numbered by
    // first appearance.
    void reindex() {
        if (!inFileOrder) {
            renumber();
        }
        {
            std::lock_guard<std::mutex> g(big.mutex);
            big.clear();
        }
        sectionHash.clear();
        sectionHeader.clear();
        extraHeaders.clear();
        const int n = lineCount();
        size_t headers = 0;
        for (const LineInfo li : info) {
            headers += li.kind() == Kind::Section ? 1 : 0;
        }
        std::vector<qint32> headerLine;
        std::vector<Entry> byHash; // (hash, header ordinal)
        headerLine.reserve(headers);
        byHash.reserve(roomFor(headers));
        for (int i = 0; i < n; ++i) {
            if (kind(i) == Kind::Section) {
                byHash.push_back(Entry{foldedHash(name(i)), qint32(headerLine.size())});
                headerLine.push_back(i);
            }
        }
        std::sort(byHash.begin(), byHash.end());
        std::vector<qint32> sectionOf(headers, -1); // first: the first header's ordinal
        for (size_t r = 0; r < byHash.size();) {
            size_t e = r + 1;
            while (e < byHash.size() && byHash[e].hash == byHash[r].hash) {
                ++e;
            }
            for (size_t x = r; x < e; ++x) {
                const qint32 ox = byHash[x].value;
                if (sectionOf[size_t(ox)] >= 0) {
                    continue;
                }
                sectionOf[size_t(ox)] = ox;
                if (x + 1 == e) {
                    break;
                }
                const QString folded = name(headerLine[size_t(ox)]).toString().toCaseFolded();
                for (size_t y = x + 1; y < e; ++y) {
                    const qint32 oy = byHash[y].value;
                    if (sectionOf[size_t(oy)] < 0 && sameFolded(name(headerLine[size_t(oy)]), folded)) {
                        sectionOf[size_t(oy)] = ox;
                    }
                }
            }
            r = e;
        }
        // Ordinals in file order: a first header gets the next number, a later one its first's.
        std::vector<bool> first(headers);
        size_t sections = 0;
        for (size_t o = 0; o < headers; ++o) {
            sections += sectionOf[o] == qint32(o) ? 1 : 0;
        }
        sectionHeader.reserve(roomFor(sections));
        for (size_t o = 0; o < headers; ++o) {
            first[o] = sectionOf[o] == qint32(o);
            if (first[o]) {
                sectionOf[o] = qint32(sectionHeader.size());
                sectionHeader.push_back(headerLine[o]);
            } else {
                sectionOf[o] = sectionOf[size_t(sectionOf[o])];
                extraHeaders.emplace_back(sectionOf[o], headerLine[o]);
            }
        }
        std::stable_sort(extraHeaders.begin(), extraHeaders.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        size_t w = 0;
        for (const Entry& e : byHash) {
            if (first[size_t(e.value)]) {
                byHash[w++] = Entry{e.hash, sectionOf[size_t(e.value)]};
            }
        }
        byHash.resize(w);
        sectionHash = std::move(byHash); // numbers grow with ordinals: still sorted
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

    // Writes the file as it stands through sink, in pieces; false when sink fails.
    bool write(const std::function<bool(QByteArrayView)>& sink) const;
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

std::shared_ptr<Parsed> parse(QByteArray bytes) {
    auto p = std::make_shared<Parsed>();
    p->enc = detect(bytes);
    p->disk = fingerprintOf(bytes);
    p->bytes = std::move(bytes);
    const QByteArray& b = p->bytes;
    if (p->enc == Encoding::Utf16LE) {
        const qsizetype start = b.isEmpty() ? 0 : 2;
        const qsizetype units = (b.size() - start) / 2; // an odd trailing byte is ignored
        if constexpr (kViewsOfBytes) {
            p->viewsBytes = true;
        } else {
            p->decoded = QString(units, Qt::Uninitialized);
            qFromLittleEndian<quint16>(b.constData() + start, units, p->decoded.data());
        }
        const QStringView all = p->base();
        // As many lines as there can be (a line takes a unit at least): only the part that is
        // used takes memory, and no second pass over the text counts them first. A 32-bit
        // address space counts them rather than reserve that much.
        size_t lines = size_t(units) + 1;
        if constexpr (sizeof(void*) < 8) {
            lines = size_t(std::count(all.cbegin(), all.cend(), u'\n') + 1);
        }
        p->at.reserve(roomFor(lines));
        p->info.reserve(roomFor(lines));
        const char16_t* d = all.utf16();
        qsizetype i = 0;
        while (i < units) {
            qsizetype j = i;
            LineInfo li;
            li.setKind(scanLine(d, i, units, j));
            qsizetype k = j;
            if (k < units) {
                k += (d[k] == u'\r' && k + 1 < units && d[k + 1] == u'\n') ? 2 : 1;
            }
            li.setEol(j < units ? eolOf(QChar(d[j]), k - j == 2 ? QChar(d[j + 1]) : QChar()) : Eol::None);
            p->at.push_back(quint32(i));
            p->info.push_back(li);
            i = k;
        }
    } else {
        const qsizetype start = p->enc == Encoding::Utf8Bom ? 3 : 0;
        p->hasRaw = true;
        std::unique_ptr<Cp932> cp;
        if (p->enc == Encoding::Cp932) {
            cp = std::make_unique<Cp932>();
        }
        const qsizetype n = b.size();
        const char* d = b.constData();
        const size_t lines = size_t(std::count(d + start, d + n, '\n') + 1);
        p->at.reserve(roomFor(lines));
        p->rawAt.reserve(roomFor(lines));
        p->info.reserve(roomFor(lines));
        // Decoding never gives more units than bytes; each line is followed by one '\n'.
        p->decoded.reserve(n + qsizetype(lines));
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
            const QByteArray raw = QByteArray::fromRawData(d + i, j - i);
            const QString t = cp ? cp->decode(raw) : QString::fromUtf8(raw);
            LineInfo li;
            li.setKind(classify(t));
            li.setEol(j < n ? eolOf(QLatin1Char(d[j]), k - j == 2 ? QLatin1Char(d[j + 1]) : QLatin1Char('\0'))
                            : Eol::None);
            p->at.push_back(quint32(p->decoded.size()));
            p->rawAt.push_back(quint32(i));
            p->info.push_back(li);
            p->decoded += t;
            p->decoded += u'\n';
            i = k;
        }
    }
    const int n = p->lineCount();
    p->baseLines = n;
    p->head = n > 0 ? 0 : -1;
    p->tail = n - 1;
    p->reindex();
    return p;
}

bool encodeLine(Encoding enc, QStringView text, QByteArray& out, Cp932* cp) {
    switch (enc) {
    case Encoding::Utf16LE:
        out.resize(text.size() * 2);
        qToLittleEndian<quint16>(text.data(), text.size(), out.data());
        return true;
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        out = text.toUtf8();
        return QString::fromUtf8(out) == text;
    case Encoding::Cp932:
        return cp->encode(text.toString(), out);
    }
    return false;
}

// Pieces of output gathered into blocks before they go to the sink (most pieces are a line or
// its end: a plain buffer keeps each one a copy).
class Chunks {
public:
    explicit Chunks(const std::function<bool(QByteArrayView)>& sink) : sink_(sink), buf_(new char[kSize]) {}
    void add(QByteArrayView v) {
        if (v.size() >= kSize) {
            // A long stretch of the file goes out as it is.
            if (ok_ && used_ > 0) {
                flush();
            }
            ok_ = ok_ && sink_(v);
            return;
        }
        const char* d = v.data();
        qsizetype n = v.size();
        while (ok_ && n > 0) {
            const qsizetype take = std::min(n, kSize - used_);
            std::memcpy(buf_.get() + used_, d, size_t(take));
            used_ += take;
            d += take;
            n -= take;
            if (used_ == kSize) {
                flush();
            }
        }
    }
    void addUtf16(QStringView t) {
        while (ok_ && !t.isEmpty()) {
            const qsizetype take = std::min(t.size(), (kSize - used_) / 2);
            if (take == 0) {
                flush();
                continue;
            }
            qToLittleEndian<quint16>(t.data(), take, buf_.get() + used_);
            used_ += 2 * take;
            t = t.mid(take);
        }
    }
    bool finish() {
        if (ok_ && used_ > 0) {
            flush();
        }
        return ok_;
    }

private:
    static constexpr qsizetype kSize = qsizetype(1) << 16;
    void flush() {
        ok_ = sink_(QByteArrayView(buf_.get(), used_));
        used_ = 0;
    }
    const std::function<bool(QByteArrayView)>& sink_;
    std::unique_ptr<char[]> buf_;
    qsizetype used_ = 0;
    bool ok_ = true;
};

bool Parsed::write(const std::function<bool(QByteArrayView)>& sink) const {
    Chunks out(sink);
    const bool wide = enc == Encoding::Utf16LE;
    if (wide) {
        out.add(QByteArrayView("\xFF\xFE", 2));
    } else if (enc == Encoding::Utf8Bom) {
        out.add(QByteArrayView("\xEF\xBB\xBF", 3));
    }
    std::unique_ptr<Cp932> cp;
    if (enc == Encoding::Cp932) {
        cp = std::make_unique<Cp932>();
    }
    QByteArray encoded;
    const QStringView b = base();
    for (int i = head; i >= 0; i = nextOf(i)) {
        const LineInfo li = info[size_t(i)];
        if (wide && viewsBytes && !li.edited() && li.eol() != Eol::None) {
            // Unchanged lines that follow one another in the file's bytes go out as one stretch
            // of those bytes, line ends included.
            const qsizetype from = at[size_t(i)];
            qsizetype end = 0;
            for (;;) {
                const int j = nextOf(i);
                const bool follows = j >= 0 && !info[size_t(j)].edited() && info[size_t(j)].eol() != Eol::None;
                if (follows && numberedAsRead && j == i + 1 && j < baseLines) {
                    i = j; // as read: the next line starts right after this one's end
                    continue;
                }
                end = at[size_t(i)];
                while (end < b.size() && b[end] != u'\r' && b[end] != u'\n') {
                    ++end;
                }
                end += info[size_t(i)].eol() == Eol::CrLf ? 2 : 1;
                if (!follows || at[size_t(j)] != quint32(end)) {
                    break;
                }
                i = j;
            }
            out.add(QByteArrayView(bytes.constData() + 2 + 2 * from, 2 * (end - from)));
            continue;
        }
        if (wide) {
            const QStringView t = text(i);
            if (viewsBytes && !li.edited()) {
                // UTF-16 text read in place is exactly its bytes.
                out.add(QByteArrayView(reinterpret_cast<const char*>(t.data()), 2 * t.size()));
            } else {
                out.addUtf16(t);
            }
        } else if (li.edited()) {
            encodeLine(enc, text(i), encoded, cp.get());
            out.add(encoded);
        } else {
            out.add(raw(i));
        }
        out.add(eolBytes(li.eol()));
    }
    return out.finish();
}

// The file as the next write leaves it: in its own encoding when that holds every changed line
// exactly, else UTF-16LE with mark (every line then ends with CR LF).
void settleEncoding(Parsed& p) {
    if (p.enc == Encoding::Utf16LE) {
        return;
    }
    std::unique_ptr<Cp932> cp;
    if (p.enc == Encoding::Cp932) {
        cp = std::make_unique<Cp932>();
    }
    bool fits = true;
    QByteArray encoded;
    for (int i = p.head; i >= 0 && fits; i = p.nextOf(i)) {
        if (p.info[size_t(i)].edited()) {
            fits = encodeLine(p.enc, p.text(i), encoded, cp.get());
        }
    }
    if (fits && p.enc == Encoding::Cp932) {
        // Rare: CP932 that comes out as valid UTF-8 (new text, or what is left once lines are
        // removed) would be misread next time.
        QByteArray whole;
        p.write([&](QByteArrayView v) {
            whole.append(v);
            return true;
        });
        fits = detect(whole) == Encoding::Cp932;
    }
    if (!fits) {
        p.enc = Encoding::Utf16LE;
        for (LineInfo& li : p.info) {
            li.setEol(Eol::None);
        }
    }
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

// Opens a regular file for reading and tells its status. Missing: there is no file (not an error);
// Failed: err says why it cannot be read.
enum class Opened { Ok, Missing, Failed };
Opened openToRead(const QByteArray& path, int& fd, struct stat& st, QString* err) {
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Opened::Missing;
        }
        if (err) {
            *err = errnoText(errno);
        }
        return Opened::Failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (err) {
            *err = QStringLiteral("not a regular file");
        }
        ::close(fd);
        return Opened::Failed;
    }
    return Opened::Ok;
}

// One read, repeated when interrupted: the bytes read, 0 at the end, -1 with err set on failure.
ssize_t readSome(int fd, char* into, size_t size, QString* err) {
    for (;;) {
        const ssize_t r = ::read(fd, into, size);
        if (r >= 0 || errno != EINTR) {
            if (r < 0 && err) {
                *err = errnoText(errno);
            }
            return r;
        }
    }
}

// Reads the whole file. exists is false (and the result true) when there is no file.
bool readFile(const QByteArray& path, QByteArray& bytes, StatKey& key, bool& exists, QString* err,
              struct stat* stOut = nullptr) {
    bytes.clear();
    struct stat st;
    int fd = -1;
    const Opened opened = openToRead(path, fd, st, err);
    exists = opened == Opened::Ok;
    if (!exists) {
        return opened == Opened::Missing;
    }
    // Read straight into the buffer, sized from the file (and grown should it grow meanwhile).
    qsizetype have = 0;
    bytes.resize(std::max<qsizetype>(qsizetype(st.st_size), 0) + 1);
    for (;;) {
        if (have == bytes.size()) {
            bytes.resize(have + std::max<qsizetype>(have / 2, 65536));
        }
        const ssize_t r = readSome(fd, bytes.data() + have, size_t(bytes.size() - have), err);
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0) {
            break;
        }
        have += r;
    }
    bytes.truncate(have);
    key = keyOf(st);
    if (stOut) {
        *stOut = st;
    }
    ::close(fd);
    return true;
}

// The fingerprint of the file's content, read in blocks. exists is false (and the result true)
// when there is no file.
bool fingerprintFile(const QByteArray& path, Fingerprint& out, bool& exists, QString* err, struct stat* stOut) {
    out = Fingerprint{};
    int fd = -1;
    const Opened opened = openToRead(path, fd, *stOut, err);
    exists = opened == Opened::Ok;
    if (!exists) {
        if (opened == Opened::Missing) {
            out = fingerprintOf(QByteArrayView());
        }
        return opened == Opened::Missing;
    }
    Fingerprinter f;
    constexpr size_t kBuffer = size_t(1) << 16;
    const std::unique_ptr<char[]> buf(new char[kBuffer]); // not cleared: read fills what is used
    for (;;) {
        const ssize_t r = readSome(fd, buf.get(), kBuffer, err);
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0) {
            break;
        }
        f.add(QByteArrayView(buf.get(), r));
    }
    ::close(fd);
    out = f.result();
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

bool writeAll(int fd, QByteArrayView b) {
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

// Writes the new content (content(fd) writes it) to a temporary file and renames it over target.
bool replaceFile(const QByteArray& target, const QByteArray& tmp, const QByteArray& dir,
                 const std::function<bool(int)>& content, const struct stat* old, QString* err) {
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
    if (ok && !content(fd)) {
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
    if (now.size > kMaxFileSize) {
        return nullptr;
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
    if (bytes.size() > kMaxFileSize) {
        return nullptr;
    }
    std::shared_ptr<const Parsed> p = parse(std::move(bytes));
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
// the changes on the parse of some content (its disk fingerprint); it is used as it is when the
// file still holds exactly that content, so that a batch is not applied twice. The file is read
// in blocks to compare it and the new content goes out in blocks: a large file is never held
// twice in memory.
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
    Fingerprint now;
    bool exists = false;
    struct stat st;
    if (!fingerprintFile(targetPath, now, exists, &reason, &st)) {
        return fail(reason);
    }
    if (exists && ((st.st_mode & 0222) == 0 || ::access(targetPath.constData(), W_OK) != 0)) {
        return fail(QStringLiteral("the file is read-only"));
    }
    if (now.size > kMaxFileSize) {
        return fail(QStringLiteral("the file is too large"));
    }
    // The whole file, read only when no parse of this content is at hand.
    const auto readAll = [&](QByteArray& bytes) {
        StatKey key;
        bool there = false;
        return readFile(targetPath, bytes, key, there, &reason);
    };
#else
    QLockFile lock(dir + u"/." + base + u".lock");
    if (!lock.lock()) {
        return fail(QStringLiteral("cannot lock the file"));
    }
    QFile in(target);
    const bool exists = in.exists();
    QByteArray whole;
    if (exists) {
        if (!in.open(QIODevice::ReadOnly)) {
            return fail(in.errorString());
        }
        whole = in.readAll();
        in.close();
        if (!QFileInfo(target).isWritable()) {
            return fail(QStringLiteral("the file is read-only"));
        }
    }
    if (whole.size() > kMaxFileSize) {
        return fail(QStringLiteral("the file is too large"));
    }
    const Fingerprint now = fingerprintOf(whole);
    const auto readAll = [&](QByteArray& bytes) {
        bytes = whole;
        return true;
    };
#endif

    Parsed p;
    if (prepared && prepared->disk == now) {
        p = std::move(*prepared);
    } else {
        // Under the lock: reuse our parse only if the file is what we parsed.
        std::shared_ptr<const Parsed> cached;
        if (g_cacheOn.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> g(g_mutex);
            auto it = g_cache.find(file);
            if (it != g_cache.end() && it->parsed->disk == now) {
                cached = it->parsed;
            }
        }
        if (cached) {
            p = takeForChange(file, std::move(cached));
        } else {
            QByteArray bytes;
            if (exists && !readAll(bytes)) {
                return fail(reason);
            }
            p = std::move(*parse(std::move(bytes)));
        }
        if (!replay(p, &reason)) {
            if (!reason.isEmpty()) {
                return fail(reason);
            }
            return true; // nothing to change
        }
    }
    settleEncoding(p);
    Fingerprinter written;

#ifndef Q_OS_WIN
    const auto content = [&](int fd) {
        return p.write([&](QByteArrayView v) {
            written.add(v);
            return writeAll(fd, v);
        });
    };
    if (!replaceFile(targetPath, QFile::encodeName(dir + u"/." + base + u".tmp~"), QFile::encodeName(dir), content,
                     exists ? &st : nullptr, &reason)) {
        return fail(reason);
    }
    g_replaces.fetch_add(1, std::memory_order_relaxed);
    p.disk = written.result();
    StatKey after;
    if (statPath(targetPath, after)) {
        remember(file, after, std::make_shared<Parsed>(std::move(p)));
    }
#else
    QSaveFile save(target);
    const bool ok = save.open(QIODevice::WriteOnly) &&
                    p.write([&](QByteArrayView v) { return save.write(v.data(), v.size()) == v.size(); }) &&
                    save.commit();
    if (!ok) {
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
    const int s = p.section(sec.toCaseFolded());
    if (s >= 0) {
        const int found = p.keyLine(s, k.toCaseFolded());
        if (found >= 0) {
            QString text = p.name(found).toString() + u'=' + value;
            if (p.text(found) == text) {
                return false;
            }
            p.setText(found, std::move(text));
            if (p.kind(found) != Kind::Key) {
                p.reindex(); // a value that made the line read as a header
            }
            return true; // names and positions unchanged: the index stays valid
        }
        // New key: after the last non-blank line of the section's first occurrence.
        const int h = p.sectionHeader[size_t(s)];
        int after = h;
        p.forOccurrence(h, [&](int i) {
            if (p.kind(i) != Kind::Blank) {
                after = i;
            }
        });
        const int at = p.addLine(k + u'=' + value, after);
        if (!p.indexNewKey(s, at)) {
            p.reindex();
        }
    } else {
        const int h = p.addLine(u'[' + sec + u']', -1);
        const int at = p.addLine(k + u'=' + value, h);
        if (!p.indexNewSection(h) || p.kind(at) != Kind::Key) {
            p.reindex();
        }
    }
    return true;
}

bool removeKey(Parsed& p, const QString& section, const QString& key, const QString&, QString*) {
    const int s = p.findSection(section);
    if (s < 0) {
        return false;
    }
    const QString fk = fold(key);
    QSet<int> doomed;
    p.forHeaders(s, [&](int h) {
        p.forOccurrence(h, [&](int i) {
            if (p.kind(i) == Kind::Key && sameFolded(p.name(i), fk)) {
                doomed.insert(i);
            }
        });
    });
    if (doomed.empty()) {
        return false;
    }
    p.remove(doomed);
    return true;
}

bool removeSection(Parsed& p, const QString& section, const QString&, const QString&, QString*) {
    const int s = p.findSection(section);
    if (s < 0) {
        return false;
    }
    QSet<int> doomed;
    p.forHeaders(s, [&](int h) {
        doomed.insert(h);
        p.forOccurrence(h, [&](int i) { doomed.insert(i); });
    });
    p.remove(doomed);
    return true;
}

// Whether m would change the file parsed as p. Only a parse that says "already so" spares the
// lock: a missing or unreadable file always goes the whole way.
// The same once the section was looked up (s: its number, or -1).
bool wouldChangeIn(const Parsed* p, int s, Mutation m, const QString& key, const QString& value) {
    if (m == &removeSection) {
        return s >= 0;
    }
    const int line = s >= 0 ? p->findKey(s, key) : -1;
    if (m == &removeKey) {
        return line >= 0;
    }
    if (line < 0) {
        return true;
    }
    // A value with a line break never matches a line and is refused on the way.
    const QStringView t = p->text(line);
    const QStringView name = p->name(line);
    const qsizetype n = name.size();
    return !(t.size() == n + 1 + value.size() && t.startsWith(name) && t[n] == u'=' && t.mid(n + 1) == value);
}

bool wouldChange(const Parsed* p, Mutation m, const QString& section, const QString& key, const QString& value) {
    return !p || wouldChangeIn(p, p->findSection(section), m, key, value);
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
        const int s = p->findSection(section);
        const int line = s >= 0 ? p->findKey(s, key) : -1;
        if (line >= 0) {
            return valueIn(p->text(line));
        }
    }
    return trimRightBlanks(defaultValue);
}

bool keyExistsIn(const Parsed* p, const QString& section, const QString& key) {
    if (!p) {
        return false;
    }
    const int s = p->findSection(section);
    return s >= 0 && p->findKey(s, key) >= 0;
}

// The first occurrence of each key of a section, in file order.
template <class F> void forKeys(const Parsed* p, const QString& section, F f) {
    const int s = p ? p->findSection(section) : -1;
    if (s < 0) {
        return;
    }
    p->forHeaders(s, [&](int h) {
        p->forOccurrence(h, [&](int i) {
            if (p->kind(i) == Kind::Key && p->keyLine(s, p->name(i).toString().toCaseFolded()) == i) {
                f(i);
            }
        });
    });
}

QStringList keysIn(const Parsed* p, const QString& section) {
    QStringList out;
    forKeys(p, section, [&](int i) { out << p->name(i).toString(); });
    return out;
}

QList<QPair<QString, QString>> valuesIn(const Parsed* p, const QString& section) {
    QList<QPair<QString, QString>> out;
    forKeys(p, section, [&](int i) { out.append({p->name(i).toString(), valueIn(p->text(i))}); });
    return out;
}

QStringList sectionsIn(const Parsed* p) {
    QStringList out;
    if (p) {
        for (qint32 h : p->sectionHeader) {
            out << p->name(h).toString();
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
    // The section last looked up in view(), for the runs of keys written to one section;
    // forgotten whenever the view changes.
    const Parsed* lookedUpIn = nullptr;
    QString lookedUpName;
    int lookedUpSection = -1;

    int sectionIn(const Parsed* v, const QString& section) {
        if (v != lookedUpIn || section != lookedUpName) {
            lookedUpSection = v->findSection(section);
            lookedUpIn = v;
            lookedUpName = section;
        }
        return lookedUpSection;
    }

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
        if (v && !wouldChangeIn(v, sectionIn(v, section), m, key, value)) {
            return true;
        }
        lookedUpIn = nullptr;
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
        lookedUpIn = nullptr;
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
