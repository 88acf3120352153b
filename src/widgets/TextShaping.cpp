#include "widgets/TextShaping.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Shaped pieces kept at most: a clock needs about seventy.
constexpr qsizetype kShapedPiecesKept = 256;
// The pieces one text is laid out in at most.
constexpr qsizetype kPiecesAtMost = 64;

} // namespace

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

void TextPieces::setFont(const QFont& font) {
    FFont = font;
    FShaped.clear();
    FPlaced.clear();
    FPlacedValid = false;
}

void TextPieces::setText(const QString& text) {
    FText = text;
    FPlacedValid = false;
}

const TextPieces::Piece* TextPieces::shaped(const QString& text) const {
    if (auto it = FShaped.find(text); it != FShaped.end()) {
        return &it->second;
    }
    if (qsizetype(FShaped.size()) >= kShapedPiecesKept) {
        // Pieces still placed are shaped again when next looked up.
        FShaped.clear();
        FPlaced.clear();
        FPlacedValid = false;
    }
    QTextLayout layout(text, FFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Piece piece;
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        piece.runs = layout.glyphRuns();
        piece.advance = line.horizontalAdvance();
        piece.ascent = line.ascent();
    } else {
        layout.endLayout();
    }
    return &FShaped.emplace(text, std::move(piece)).first->second;
}

const QList<TextPieces::Placed>& TextPieces::placed() const {
    if (FPlacedValid) {
        return FPlaced;
    }
    // The pieces of the last layout are looked at first: a tick keeps most of them.
    QList<Placed> before = std::move(FPlaced);
    FPlaced.clear();
    FPlaced.reserve(std::max<qsizetype>(before.size(), 16));
    auto place = [&](qsizetype from, qsizetype to) {
        Placed placed;
        const QStringView text = QStringView(FText).sliced(from, to - from);
        const qsizetype i = FPlaced.size();
        if (i < before.size() && before[i].piece && before[i].text == text) {
            placed.text = std::move(before[i].text);
            placed.piece = before[i].piece;
        } else {
            placed.text = text.toString();
        }
        FPlaced.append(std::move(placed));
    };
    const qsizetype n = FText.size();
    // A new piece where digits begin or end.
    auto startsPiece = [this](qsizetype i) { return isAsciiDigit(FText[i]) != isAsciiDigit(FText[i - 1]); };
    qsizetype count = n > 0 ? 1 : 0;
    for (qsizetype i = 1; i < n; ++i) {
        count += startsPiece(i);
    }
    // Far more pieces than a clock's are not worth keeping apart (nor could all of them be kept).
    if (count > kPiecesAtMost || !ShapesLetterByLetter(FText)) {
        if (n > 0) {
            place(0, n);
        }
    } else {
        qsizetype start = 0;
        for (qsizetype i = 1; i <= n; ++i) {
            if (i == n || startsPiece(i)) {
                place(start, i);
                start = i;
            }
        }
    }
    // Placed one after the other; shaping a piece may drop the kept ones (and their places).
    FPlacedValid = true;
    for (qsizetype i = 0; i < FPlaced.size(); ++i) {
        if (!FPlaced[i].piece) {
            const Piece* piece = shaped(FPlaced[i].text);
            if (!FPlacedValid) {
                return placed();
            }
            FPlaced[i].piece = piece;
        }
    }
    qreal x = 0;
    qreal ascent = 0;
    for (Placed& placed : FPlaced) {
        placed.x = x;
        x += placed.piece->advance;
        ascent = std::max(ascent, placed.piece->ascent);
    }
    FAdvance = x;
    FAscent = ascent;
    return FPlaced;
}

qreal TextPieces::advance() const {
    placed();
    return FAdvance;
}

qreal TextPieces::ascent() const {
    placed();
    return FAscent;
}

void TextPieces::draw(QPainter& p, QPointF origin, qreal baseline, qreal from, qreal to) const {
    for (const Placed& placed : placed()) {
        if (!Reaches(placed, from, to)) {
            continue;
        }
        const QPointF at(origin.x() + placed.x, origin.y() + baseline - placed.piece->ascent);
        for (const QGlyphRun& run : placed.piece->runs) {
            p.drawGlyphRun(at, run);
        }
    }
}
