#pragma once
// The font value the settings and the drawing code share: face name, height in pixels
// (negative = character height without internal leading, positive = character-cell height),
// the point size derived from the height, style bits, colour and character set.
#include "Color.h"

#include <QString>

class QFont;

enum TFontStyleBit : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SHIFTJIS_CHARSET = 128;

struct TFont {
    QString Name = QStringLiteral("Tahoma");
    int Height = -11; // pixels; see above
    int Style = 0;    // sum of TFontStyleBit
    TColor Color = clWindowText;
    int Charset = DEFAULT_CHARSET;
    int PixelsPerInch = 96; // converts between Height and Size

    // Point size: -Height * 72 / PixelsPerInch rounded to nearest. A negative height is a
    // character height in pixels and gives a positive size; a positive height (a cell height)
    // gives a negative size.
    int Size() const;
    // Sets Height from a point size at PixelsPerInch (-round(size * ppi / 72)).
    void setSize(int points);

    bool bold() const { return Style & fsBold; }
    void setBold(bool on) { Style = on ? (Style | fsBold) : (Style & ~fsBold); }

    // Takes every attribute of other, the pixel density included.
    void Assign(const TFont& other) { *this = other; }

    bool operator==(const TFont&) const = default;

    // The QFont to draw with: a negative height becomes pixelSize(-Height); a positive height the
    // pixel size whose line height comes closest to it. A name that is not installed but has an
    // installed substitute (InstallFontSubstitutions) is asked for by that face, in which it would
    // be drawn anyway; Name itself is never changed.
    QFont toQFont() const;
};

// Round-half-away-from-zero a*b/c with 64-bit intermediate, like the OS's MulDiv (-1 on c == 0).
int osMulDiv(int a, int b, int c);

// Changes whenever the faces a font name resolves to may change (fonts added to or removed from
// the font database, our substitutions installed): what was measured under another value must be
// measured again.
unsigned FontSetGeneration();

// The face names the settings carry ("ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック", "MS UI Gothic", "Tahoma", ...)
// are kept as they are stored; at start they are mapped to installed Japanese faces of the same
// kind (Mincho for Mincho, Gothic for Gothic, proportional first where the name is proportional),
// so that a month title asked for in a Mincho face is drawn in one. Call once after the
// application object exists.
void InstallFontSubstitutions();
