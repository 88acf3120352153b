#pragma once
// What a text's shaping depends on, and a line of text laid out in pieces shaped once and kept.
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

#include <unordered_map>

class QPainter;

// Whether each letter of s is laid out the same whatever its neighbours, apart from the kerning
// between two of them: false for text with letters written right to left (the order of pieces on
// the line is then the bidirectional algorithm's), combining marks or letters outside the basic
// plane (which may be shaped with their neighbours).
bool ShapesLetterByLetter(const QString& s);

// One line of text laid out in pieces, split between runs of digits and other letters; each piece
// is shaped on its own and kept by its text, so a ticking clock, whose pieces recur, is laid out
// and drawn without shaping any text. Every paint draws the same pieces at the same places, so a
// repaint of a part shows what a repaint of the whole line shows. A text whose letters do not
// shape one by one, or with far more pieces than a clock's, is one piece.
class TextPieces {
public:
    struct Piece {
        QList<QGlyphRun> runs;
        qreal advance = 0;
        // The line's ascent in the piece's own layout: its glyphs stand on that baseline.
        qreal ascent = 0;
    };
    struct Placed {
        QString text;
        const Piece* piece = nullptr;
        qreal x = 0;
    };

    // A new font forgets every shaped piece.
    void setFont(const QFont& font);
    const QFont& font() const { return FFont; }
    // A new text is laid out when next asked for; the pieces it shares with the last are kept.
    void setText(const QString& text);
    const QString& text() const { return FText; }
    // The text's pieces from its start, each with its place along the line.
    const QList<Placed>& placed() const;
    // The width of the whole line (the sum of its pieces' advances).
    qreal advance() const;
    // The highest of the pieces' ascents: where a line of all of them has its baseline.
    qreal ascent() const;
    // Draws the pieces that reach into the stretch [from, to] of the line (along it, from its
    // start), their baselines at baseline below origin, in the painter's pen.
    void draw(QPainter& p, QPointF origin, qreal baseline, qreal from, qreal to) const;
    // Whether a placed piece reaches into the stretch [from, to] of its line (draw draws it).
    static bool Reaches(const Placed& placed, qreal from, qreal to) {
        return placed.x <= to && placed.x + placed.piece->advance >= from;
    }

private:
    const Piece* shaped(const QString& text) const;

    QFont FFont;
    QString FText;
    mutable QList<Placed> FPlaced;
    mutable bool FPlacedValid = false;
    mutable qreal FAdvance = 0;
    mutable qreal FAscent = 0;
    // Node-based: a piece stays where it is while others are added.
    mutable std::unordered_map<QString, Piece> FShaped;
};
