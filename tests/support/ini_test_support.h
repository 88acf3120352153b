#pragma once
// Helpers shared by the INI tests: fixtures copied into a temporary folder, whole-file bytes,
// and the decoded lines of a UTF-16LE file.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

namespace initest {

inline QString fixture(const QString& name) {
    return QStringLiteral(ORVANE_FIXTURES "/ini/") + name;
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Copies a fixture into dir and returns the copy's path.
inline QString copyFixture(const QTemporaryDir& dir, const QString& name, const QString& as = QString()) {
    const QString target = dir.filePath(as.isEmpty() ? name : as);
    writeBytes(target, readBytes(fixture(name)));
    return target;
}

inline QByteArray utf16File(const QString& text) {
    QByteArray b("\xFF\xFE", 2);
    QByteArray body(text.size() * 2, '\0');
    qToLittleEndian<quint16>(text.utf16(), text.size(), body.data());
    return b + body;
}

// The text of a UTF-16LE file with byte-order mark; empty when the file is not one.
inline QString utf16Text(const QString& path) {
    const QByteArray b = readBytes(path);
    if (!b.startsWith("\xFF\xFE")) {
        return {};
    }
    QString s((b.size() - 2) / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(b.constData() + 2, s.size(), s.data());
    return s;
}

} // namespace initest
