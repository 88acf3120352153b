#pragma once
// Our INI file service: reads and writes hand-editable INI files shared by several processes, so
// that nothing is ever lost.
//
// File format
// - Lines end with CR LF (a lone CR or LF also ends a line when reading). "[name]" starts a
//   section (the name runs to the last "]", blanks around it dropped); a line that starts with
//   "[" but has no "]" is no section header. "key=value" is an entry of the nearest section above
//   it; a line without "=" is no entry (kept where it stands, never listed or read). Lines whose
//   first non-blank character is ";" are comments: kept, never matched. Entries above the first
//   section belong to no section and cannot be read.
// - Section and key names match regardless of letter case (Unicode case folding).
// - Reading drops blanks (space, tab) around a value, then removes one pair of enclosing quotes
//   (U+0022 or U+0027) when the value is at least two characters long and starts and ends with
//   the same one. A missing file, section or key gives the default with trailing blanks dropped.
// - Duplicates: a section that occurs more than once is read as one section, occurrences in file
//   order; the first occurrence of a key wins for reads and is the one a write replaces. Deleting
//   a key removes every occurrence of it; erasing a section removes every occurrence.
// - Values, keys and section names may not contain CR or LF (they would break the line
//   structure); such a write is refused. Callers that store free text escape line breaks first.
//
// Encodings
// - UTF-16LE with byte-order mark, UTF-8 with byte-order mark, UTF-8 without mark (any file that
//   is valid UTF-8 and contains non-ASCII text) and CP932 (every other file; Microsoft's mapping:
//   0x8160 is U+FF5E, 0x5C is the backslash). A file keeps its encoding when written; lines a
//   write does not touch keep their exact bytes. New (or empty) files are UTF-16LE with mark.
// - A write never drops a character: when the file's encoding cannot hold the new text exactly
//   (CP932 and most of Unicode, lone surrogates in UTF-8), the whole file is rewritten as
//   UTF-16LE with mark. Bytes that were undecodable in the old encoding then become U+FFFD.
// - Bad input never crashes: undecodable bytes read as U+FFFD, an odd trailing byte of a UTF-16
//   file is ignored (and dropped on the next write), lone surrogates and NUL characters are kept.
//
// Safety
// - Every write is atomic: the new content goes to a temporary file in the same folder
//   (".<name>.tmp~"), is flushed to disk and renamed over the file; a crash leaves either the old
//   or the new file. A read-only file (no write permission bits) is refused, as is a missing
//   folder. Symbolic links are followed: the link's target is replaced.
// - Writers of one file are serialised between processes by an advisory lock on the sidecar file
//   ".<name>.lock" in the same folder; under the lock the file is re-read when it changed since
//   this process parsed or wrote it (its size and a 64-bit hash of its bytes, read in blocks),
//   so concurrent writers lose no key. The new content is written out in blocks: a large file
//   is held in memory once. A write that changes nothing (the
//   value is already stored, the key or section to remove is missing) is decided from the cached
//   parse: it neither locks nor copies.
// - A Batch gathers many changes into one lock, one read and one replace, with the same
//   guarantees.
// - Parsed files are cached per process and re-validated by stat (size, modification and change
//   time with nanoseconds, inode, device) on every call: a read costs a stat, not a parse.
// - Files above 1 GiB are not read (their values read as the defaults); writes to them are
//   refused.
// - All functions are thread-safe.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace PrivateProfile {

enum class Encoding { Utf16LE, Utf8Bom, Utf8, Cp932 };

// The value of Key in Section, or Default (trailing blanks dropped) when the file, the section or
// the key is missing.
QString readString(const QString& file, const QString& section, const QString& key, const QString& defaultValue);
// True when the key exists (its value may be empty).
bool keyExists(const QString& file, const QString& section, const QString& key);
// Key names of a section in file order (first spelling of each), empty when missing.
QStringList sectionKeys(const QString& file, const QString& section);
// key/value pairs of a section in file order, values as readString returns them.
QList<QPair<QString, QString>> sectionValues(const QString& file, const QString& section);
// Section names in file order (first spelling of each).
QStringList sectionNames(const QString& file);

// Sets a value, creating the file (its folder must exist), the section and the key as needed.
// Returns false, with a reason in *error when given, when the file cannot be written or the text
// is not storable; the file is then unchanged.
bool writeString(const QString& file, const QString& section, const QString& key, const QString& value,
                 QString* error = nullptr);
// Removes the key (every occurrence). A missing file, section or key is success.
bool deleteKey(const QString& file, const QString& section, const QString& key, QString* error = nullptr);
// Removes the section line and all its entries (every occurrence). Missing is success.
bool eraseSection(const QString& file, const QString& section, QString* error = nullptr);

// Forgets the cached parse of a file (writes are always on disk; this only frees memory).
void flush(const QString& file);
// The encoding the file is read in (Utf16LE for a missing or empty file, as it would be created).
Encoding fileEncoding(const QString& file);

// Benchmarks only: when off, every call parses the file afresh.
void setCacheEnabled(bool on);
bool cacheEnabled();

// How many times this process has replaced a file (tests and benchmarks count writes with it).
quint64 replaceCount();

// Changes to one file gathered and written together: commit takes the lock once, reads the file
// once, applies every change in order and replaces the file once. The guarantees are those of a
// single write: keys that other processes wrote meanwhile are kept (the changes are replayed on
// the file as found under the lock), and the file is either wholly before or wholly after the
// batch. Reads through the batch see its pending changes. Changes that are already so are not
// recorded; a batch that changed nothing commits without touching the file. Changes not
// committed are dropped with the batch. Not thread-safe: one batch belongs to one thread.
class Batch {
public:
    explicit Batch(const QString& file);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    const QString& file() const;
    // Whether changes are waiting for commit.
    bool pending() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue);
    bool keyExists(const QString& section, const QString& key);
    QStringList sectionKeys(const QString& section);
    QList<QPair<QString, QString>> sectionValues(const QString& section);
    QStringList sectionNames();

    // As the functions of the same name; a text that cannot be stored is refused at once.
    bool writeString(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    bool deleteKey(const QString& section, const QString& key, QString* error = nullptr);
    bool eraseSection(const QString& section, QString* error = nullptr);

    // Writes the pending changes. False, with a reason, when the file cannot be written: it is
    // then unchanged. Either way the batch is empty afterwards and may be used again.
    bool commit(QString* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace PrivateProfile
