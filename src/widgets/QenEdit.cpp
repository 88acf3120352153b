/*
 * A single-line input box that parses and formats its text as plain text, number, date or time and
 * keeps the typed result in FValue beside the displayed text. Text set by the program goes through
 * SetText, CleanText and FormatText, which raises EQenEditError when the input is refused. When
 * the user leaves the box, RunExit validates, records history and then reports the change and the
 * Enter key through the callbacks. FOldValue is the reference for "has it changed", while
 * FInKeydown, FDoOnEnterKey, FFlg1 and FExitDone carry state between key, focus and leave handling
 * so that one edit is not reported twice.
 */
#include "widgets/QenEdit.h"

#include "widgets/QenCommon.h"
#include "widgets/UserMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace {

constexpr int kHistoryMax = 15;
// A number as the box understands it: decimal, optional sign, point and exponent; never
// infinity or NaN.
bool isNumber(const QString& s, double* out = nullptr) {
    // Blank text is not a number, which is also how an unset FMinValue or FMaxValue comes to mean
    // "no limit" in FormatNumber.
    if (s.trimmed().isEmpty()) {
        return false;
    }
    bool ok = false;
    // The C locale keeps the point as decimal sign whatever the user's regional settings are.
    const double v = QLocale::c().toDouble(s.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) {
        return false;
    }
    // The output is written on success alone; numberOf relies on this to return 0 for text that is
    // no number.
    if (out) {
        *out = v;
    }
    return true;
}

double numberOf(const QString& s) {
    double v = 0;
    isNumber(s, &v);
    return v;
}

// Shortest text of a float with 15 significant digits, no exponent for ordinary magnitudes.
QString floatText(double v) {
    return QString::number(v, 'g', 15);
}

// Date-time format letters (yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s) to a Qt pattern.
QString toQtPattern(const QString& fmt) {
    // Works on runs of the same letter regardless of case, so the run's length picks the padded or
    // the short form. Months are m and minutes are n on input, but MM and mm for Qt: "yyyy/mm/dd
    // hh:nn" becomes "yyyy/MM/dd HH:mm".
    QString out;
    qsizetype i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt[i].toLower();
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt[i + run].toLower() == c) {
            ++run;
        }
        QString piece;
        if (c == u'y') {
            piece = run >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        } else if (c == u'm') {
            piece = run >= 2 ? QStringLiteral("MM") : QStringLiteral("M");
        } else if (c == u'd') {
            piece = run >= 2 ? QStringLiteral("dd") : QStringLiteral("d");
        } else if (c == u'h') {
            piece = run >= 2 ? QStringLiteral("HH") : QStringLiteral("H");
        } else if (c == u'n') {
            piece = run >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
        } else if (c == u's') {
            piece = run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
        } else if (fmt[i].isLetter()) {
            // Other letters are quoted, since Qt could otherwise take them for pattern letters of
            // its own.
            piece = u'\'' + fmt.mid(i, run) + u'\'';
        } else {
            piece = fmt.mid(i, run);
        }
        out += piece;
        i += run;
    }
    return out;
}

// Tries the accepted spellings in turn and returns an invalid date when none fits. FormatDate also
// sends its limits through here, so an empty or unreadable limit is simply no limit.
QDate parseDate(const QString& t, const QString& displayFormat) {
    for (const char* f : {"yyyy/M/d", "yy/M/d", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) {
            return d;
        }
    }
    const QString upper = displayFormat.toUpper();
    // A year and month alone is accepted when the display format shows just these; it stands for
    // the first of the month, so "2024/05" is tried as "2024/05/01".
    if ((upper == u"YYYY/MM" || upper == u"YY/MM") && t.count(u'/') == 1) {
        for (const char* f : {"yyyy/M/d", "yy/M/d"}) {
            const QDate d = QDate::fromString(t + QStringLiteral("/01"), QString::fromLatin1(f));
            if (d.isValid()) {
                return d;
            }
        }
    }
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    if (eightDigits.match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        if (d.isValid()) {
            return d;
        }
    }
    // Last resort is ISO text, which may carry a time of day; the time is dropped.
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    return dt.isValid() ? dt.date() : QDate();
}

// Same scheme as parseDate: "9:30:00", "9:30", then six digits such as "093000", then ISO text. An
// invalid time means nothing fitted, which FormatTime reads as an error for the input and as "no
// limit" for a bound.
QTime parseTime(const QString& t) {
    for (const char* f : {"H:m:s", "H:m"}) {
        const QTime tm = QTime::fromString(t, QString::fromLatin1(f));
        if (tm.isValid()) {
            return tm;
        }
    }
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (sixDigits.match(t).hasMatch()) {
        const QTime tm = QTime::fromString(t, QStringLiteral("HHmmss"));
        if (tm.isValid()) {
            return tm;
        }
    }
    return QTime::fromString(t, Qt::ISODate);
}

// Values compare as numbers when both are numbers, otherwise as they are.
bool sameValue(const QVariant& a, const QVariant& b) {
    // The types can differ because Value() may return FNullValue in place of FValue, and FValue
    // starts as text before it becomes a number or date. The text "5.00" and the number 5 count as
    // the same value, while empty text and 0 do not, as empty text does not convert.
    if (a.typeId() == b.typeId()) {
        return a == b;
    }
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    if (okA && okB) {
        return x == y;
    }
    return a.toString() == b.toString();
}

// Every refusal of input in this file is raised as this one type, which SetText and ValidateEdit
// catch by name.
[[noreturn]] void fail(const QString& msg) {
    throw EQenEditError(msg);
}

} // namespace

TQenEdit::TQenEdit(QWidget* parent) : QLineEdit(parent) {
    FErrFont = FFont;
    FErrFont.Color = clWhite;
    FZeroColor = FFont.Color;
    // The value starts as an empty string, not as an invalid variant, matching what FormatDate and
    // FormatTime store for empty text.
    FValue = QString();
    FOldValue = FValue;
    resize(121, 20);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    QLineEdit::setFont(FFont.toQFont());
    // The first change by the user takes the error colours away again.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Qt sends textEdited for edits by the user but not for setText, so reformatting the text
        // from code leaves the error colours on.
        if (FShowError) {
            SetShowError(false);
        }
    });
    ApplyAlignment();
    UpdateColors();
}

TQenEdit::~TQenEdit() = default;

void TQenEdit::scaleDpiFonts(const std::function<int(int)>& scaleHeight) {
    FFont.Height = scaleHeight(FFont.Height);
    FErrFont.Height = scaleHeight(FErrFont.Height);
    UpdateColors();
}

// ---------------------------------------------------------------------------------------------
// Appearance

void TQenEdit::SetAlignment(Qt::Alignment horizontal) {
    // Vertical bits are masked off because ApplyAlignment adds its own from FVAlignment; two
    // vertical flags together would conflict.
    FAlignment = horizontal & Qt::AlignHorizontal_Mask;
    ApplyAlignment();
}

void TQenEdit::SetVAlignment(TQenVAlignment v) {
    FVAlignment = v;
    ApplyAlignment();
}

void TQenEdit::SetLeftMargins(int v) {
    FLeftMargins = v;
    ApplyAlignment();
}

void TQenEdit::SetRightMargins(int v) {
    FRightMargins = v;
    ApplyAlignment();
}

void TQenEdit::ApplyAlignment() {
    Qt::Alignment v = Qt::AlignTop;
    if (FVAlignment == taBottomJustify) {
        v = Qt::AlignBottom;
    } else if (FVAlignment == taVCenter) {
        v = Qt::AlignVCenter;
    }
    setAlignment(FAlignment | v);
    setTextMargins(FLeftMargins, 0, FRightMargins, 0);
}

void TQenEdit::SetColor(TColor c) {
    FColor = c;
    UpdateColors();
}

void TQenEdit::SetFont(const TFont& f) {
    FFont = f;
    UpdateColors();
}

void TQenEdit::SetErrColor(TColor c) {
    FErrColor = c;
    UpdateColors();
}

void TQenEdit::SetErrFont(const TFont& f) {
    FErrFont = f;
    UpdateColors();
}

void TQenEdit::SetMinusColor(TColor c) {
    FMinusColor = c;
    UpdateColors();
}

void TQenEdit::SetZeroColor(TColor c) {
    FZeroColor = c;
    UpdateColors();
}

void TQenEdit::SetShowEnabledMode(TQenShowEnabledMode m) {
    FShowEnabledMode = m;
    UpdateColors();
}

void TQenEdit::SetShowError(bool on) {
    FShowError = on;
    UpdateColors();
}

bool TQenEdit::IsNumericStyle() const {
    const TQenEditStyle s = FEditOption.EditStyle;
    return s == esNumeric || s == esZeroNum || s == esComma || s == esMoney;
}

// Derives palette and font afresh from the current state, so every setter that touches colours,
// fonts, the error mark or the value has to end here. The error look wins over the colours for
// negative and zero numbers, and those apply only while FValue really holds a double.
void TQenEdit::UpdateColors() {
    TColor back = FColor;
    const TFont* font = &FFont;
    TColor textColor = FFont.Color;
    if (FShowError) {
        back = FErrColor;
        font = &FErrFont;
        textColor = FErrFont.Color;
    } else if (IsNumericStyle() && FValue.typeId() == QMetaType::Double) {
        const double v = FValue.toDouble();
        if (v < 0) {
            textColor = FMinusColor;
        } else if (v == 0) {
            textColor = FZeroColor;
        }
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::Base, toQColor(back));
    pal.setColor(QPalette::Inactive, QPalette::Base, toQColor(back));
    pal.setColor(QPalette::Active, QPalette::Text, toQColor(textColor));
    pal.setColor(QPalette::Inactive, QPalette::Text, toQColor(textColor));
    if (FShowEnabledMode == semOriginal) {
        // A disabled box keeps its normal look.
        pal.setColor(QPalette::Disabled, QPalette::Base, toQColor(FColor));
        pal.setColor(QPalette::Disabled, QPalette::Text, toQColor(FFont.Color));
    } else {
        // The system's disabled colours are written explicitly because pal starts as a copy of the
        // widget's palette and may still hold the ones from semOriginal.
        pal.setColor(QPalette::Disabled, QPalette::Base,
                     QApplication::palette().color(QPalette::Disabled, QPalette::Base));
        pal.setColor(QPalette::Disabled, QPalette::Text,
                     QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    }
    // Unchanged colours are not set again: setting a palette re-resolves the widget's.
    const QPalette& now = palette();
    // Palettes compare equal by their colours alone, so the mask of explicitly set roles is
    // compared too. Otherwise a colour that happens to match the inherited one would not be fixed
    // on this widget.
    if (!(pal == now) || pal.resolveMask() != now.resolveMask()) {
        setPalette(pal);
    }
    const QFont qf = font->toQFont();
    if (qf != QLineEdit::font()) {
        QLineEdit::setFont(qf);
    }
}

// ---------------------------------------------------------------------------------------------
// Value and text

QVariant TQenEdit::Value() const {
    // An empty box reports FNullValue when one is set, even though FValue holds 0.0 for the
    // numeric styles. Comparisons with FOldValue after an edit therefore use Value() and not
    // FValue.
    if (text().isEmpty() && !FNullValue.isEmpty()) {
        return FNullValue;
    }
    return FValue;
}

// Turns the value into text and lets SetText parse it again, so values from code meet the same
// checks and limits as typed ones. Dates and times are written in spellings that parseDate and
// parseTime accept. Ignored while FLoading is set.
void TQenEdit::SetValue(const QVariant& v) {
    if (FLoading) {
        return;
    }
    QString t;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        t = floatText(v.toDouble());
        break;
    case QMetaType::QDate:
        t = v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        break;
    case QMetaType::QTime:
        t = v.toTime().toString(QStringLiteral("HH:mm:ss"));
        break;
    default:
        t = v.toString();
        break;
    }
    SetText(t);
}

// Removes what FormatNumber adds for display, so that the length check in FormatText counts the
// number itself: "1,234" counts as 4 characters. Formatted money starts with a backslash; the yen
// sign U+00A5 is accepted as well. Other styles pass through unchanged.
QString TQenEdit::CleanText(const QString& t) const {
    if (!IsNumericStyle()) {
        return t;
    }
    QString s = t;
    s.remove(u',');
    if (FEditOption.EditStyle == esMoney) {
        s.remove(u'\\');
        s.remove(QChar(0x00A5));
    }
    return s.trimmed();
}

void TQenEdit::CheckLength(const QString& t) const {
    const int maxLength = FEditOption.Length.MaxLength;
    if (maxLength > 0 && t.size() > maxLength) {
        fail(QStringLiteral("入力可能文字数 %1 を超えています").arg(maxLength));
    }
}

// Shows the raw text first, then replaces it with the formatted text. If formatting fails, the
// refused text stays visible for correction while FValue keeps its last good value, because the
// format methods assign FValue after their last check. The exception goes on to the caller, except
// while loading.
void TQenEdit::SetText(const QString& t) {
    const QVariant before = FValue;
    QLineEdit::setText(t);
    try {
        const QString formatted = FormatText(CleanText(t));
        QLineEdit::setText(formatted);
    } catch (const EQenEditError&) {
        if (FLoading) {
            return;
        }
        UpdateColors();
        throw;
    }
    if (!sameValue(before, FValue)) {
        // While validating, the change is reported by the leave sequence (once), not here.
        if (!FValidating && (FChangeEventMode == cemNonKeydown || FInKeydown)) {
            // Cleared before the callback, so a SetText made inside the handler does not take the
            // keyboard flag for its own.
            FInKeydown = false;
            DoChangeAtExit();
        } else {
            // A silent change moves the reference along, so the leave sequence will not report it
            // later as the user's edit. ValidateEdit undoes this move for its own call.
            FOldValue = FValue;
        }
    }
    UpdateColors();
}

// Checks the length, then parses by style, storing the result in FValue and returning the display
// text. Calling it thus changes the value even if the returned text is never shown.
QString TQenEdit::FormatText(const QString& t) {
    CheckLength(t);
    switch (FEditOption.EditStyle) {
    case esNone:
        FValue = t;
        return t;
    case esNumeric:
    case esZeroNum:
    case esComma:
    case esMoney:
        return FormatNumber(t);
    case esDate:
        return FormatDate(t);
    case esTime:
        return FormatTime(t);
    }
    return t;
}

QString TQenEdit::FormatNumber(const QString& t0) {
    const TQenEditStyle style = FEditOption.EditStyle;
    const int maxLength = FEditOption.Length.MaxLength;
    const int dec = std::clamp(FEditOption.Length.DecLength, 0, 5);
    if (t0.isEmpty()) {
        // No limit applies here: the "0" is checked when it is set back as the text.
        FValue = 0.0;
        if (!FZeroDisplay) {
            return QString();
        }
        return style == esMoney ? QStringLiteral("\\0") : QStringLiteral("0");
    }
    QString t = t0;
    // SetText passes cleaned text, but ValidateEdit passes the box's text as it stands, so
    // separators and the money sign may still be present and are removed here.
    if (!isNumber(t)) {
        t.remove(u',');
        if (style == esMoney) {
            t.remove(u'\\');
            t.remove(QChar(0x00A5));
        }
        t = t.trimmed();
    }
    if (!isNumber(t)) {
        fail(QStringLiteral("数値を正しく入力して下さい\r入力値 %1 は，数値として認識できません").arg(t0));
    }
    t = t.trimmed();
    qsizetype point = t.indexOf(u'.');
    if (FAutoRound && point >= 0) {
        // Looks at the first digit beyond the kept decimals; if it is 5 or more, one unit of the
        // last kept place is added away from zero and the cut below drops the rest. With two
        // decimals, "1.235" becomes 1.245 and is cut to 1.24; "-1.235" gives -1.24.
        const qsizetype at = point + dec + 1;
        if (at < t.size() && t[at].isDigit() && t[at] >= u'5') {
            double v = numberOf(t);
            const double step = std::pow(10.0, -dec);
            v += v < 0 ? -step : step;
            t = floatText(v);
            // The point is searched again because the sum can gain a digit: with one decimal,
            // "9.96" becomes 10.06 and the point moves from index 1 to 2.
            point = t.indexOf(u'.');
        }
    }
    const QString intPart = point < 0 ? t : t.left(point);
    QString digits = point < 0 ? QString() : t.mid(point + 1);
    // Surplus decimals are refused only if rounding is off and decimals are allowed at all. With
    // no decimals configured they are cut, so "12.7" gives 12.
    if (!FAutoRound && dec > 0 && digits.size() > dec) {
        fail(QStringLiteral("小数部分の有効桁数は，%1 桁です").arg(dec));
    }
    // Rounding has already been applied: what lies beyond the decimals is dropped, so the value
    // and the text agree.
    digits = digits.left(dec);
    QString frac;
    if (dec > 0) {
        frac = u'.' + (digits.isEmpty() ? QStringLiteral("0") : digits);
    }
    const QString number = intPart + frac;
    // The value is read back from the shortened text, so the limits below are tested against what
    // is kept and not against what was typed.
    const double value = numberOf(number);
    double minValue = 0;
    if (isNumber(FMinValue, &minValue) && value < minValue) {
        fail(QStringLiteral("%1 を下回る入力はできません").arg(FMinValue));
    }
    double maxValue = 0;
    if (isNumber(FMaxValue, &maxValue) && value > maxValue) {
        fail(QStringLiteral("%1 を上回る入力はできません").arg(FMaxValue));
    }
    // Money is held as a whole amount, rounded half away from zero.
    FValue = style == esMoney ? double(std::llround(value)) : value;

    if (!FZeroDisplay && std::llround(FValue.toDouble()) == 0) {
        return QString();
    }
    QString out;
    // For "-0.5" the whole part converts to 0 and its sign would be lost, so "-0" is taken over as
    // text.
    if (intPart == u"-0") {
        out = intPart;
    } else if (!intPart.isEmpty()) {
        const qint64 whole = qint64(numberOf(intPart));
        const bool negative = whole < 0;
        const QString absDigits = QString::number(negative ? -whole : whole);
        QString body;
        if (style == esNumeric) {
            body = absDigits;
        } else if (style == esZeroNum) {
            // The width is what MaxLength leaves after the point and the decimals: with MaxLength
            // 8 and 2 decimals it is 5, so 12.5 is shown as "00012.50". The lower bound of 1
            // covers an unset or too small MaxLength.
            const int zeros = dec > 0 ? maxLength - dec - 1 : maxLength;
            body = absDigits.rightJustified(std::max(zeros, 1), u'0');
        } else {
            body = groupThousands(absDigits);
        }
        out = (negative ? QStringLiteral("-") : QString()) + body;
    }
    if (dec > 0) {
        out += u'.' + digits.leftJustified(dec, u'0');
    }
    if (style == esMoney) {
        out.prepend(u'\\');
    }
    return out;
}

// Empty text is valid and stores an empty string, without looking at the limits. Otherwise the
// date must parse and lie within the limits, both ends included, before FValue changes.
QString TQenEdit::FormatDate(const QString& t) {
    if (t.isEmpty()) {
        FValue = QString();
        return t;
    }
    const QDate d = parseDate(t.trimmed(), FDisplayDateTimeFormat);
    if (!d.isValid()) {
        if (!FDisplayDateTimeFormat.isEmpty()) {
            fail(QStringLiteral("日付(年月)を正しく入力して下さい(") + FDisplayDateTimeFormat +
                 QStringLiteral("で指定)") + u'\r' +
                 QStringLiteral("入力値 %1 は，日付(年月)として認識できません").arg(t));
        }
        fail(QStringLiteral(
                 "日付を正しく入力して下さい(yyyymmdd または ／付 で指定)\r入力値 %1 は，日付として認識できません")
                 .arg(t));
    }
    const QDate minDate = parseDate(FMinValue, FDisplayDateTimeFormat);
    if (minDate.isValid() && d < minDate) {
        fail(QStringLiteral("%1 を下回る入力はできません").arg(FMinValue));
    }
    const QDate maxDate = parseDate(FMaxValue, FDisplayDateTimeFormat);
    if (maxDate.isValid() && d > maxDate) {
        fail(QStringLiteral("%1 を上回る入力はできません").arg(FMaxValue));
    }
    FValue = d;
    return d.toString(FDisplayDateTimeFormat.isEmpty() ? QStringLiteral("yyyy/MM/dd")
                                                       : toQtPattern(FDisplayDateTimeFormat));
}

// Follows the same order as FormatDate: empty text first, then parsing, then the inclusive limits,
// and FValue last.
QString TQenEdit::FormatTime(const QString& t) {
    if (t.isEmpty()) {
        FValue = QString();
        return t;
    }
    const QTime tm = parseTime(t.trimmed());
    if (!tm.isValid()) {
        fail(QStringLiteral("時刻を正しく入力して下さい\r入力値 %1 は，時刻として認識できません").arg(t));
    }
    const QTime minTime = parseTime(FMinValue);
    if (minTime.isValid() && tm < minTime) {
        fail(QStringLiteral("%1 を下回る入力はできません").arg(FMinValue));
    }
    const QTime maxTime = parseTime(FMaxValue);
    if (maxTime.isValid() && tm > maxTime) {
        fail(QStringLiteral("%1 を上回る入力はできません").arg(FMaxValue));
    }
    FValue = tm;
    return tm.toString(FDisplayDateTimeFormat.isEmpty() ? QStringLiteral("HH:mm:ss")
                                                        : toQtPattern(FDisplayDateTimeFormat));
}

// Checks and reformats the current text, returning whether it was accepted. A refusal goes to
// DoInvalid, which may itself raise, so the flags are restored before that call.
bool TQenEdit::ValidateEdit() {
    // SetText below can move FOldValue; it is put back on both paths so that RunExit and
    // HandleEnter can still compare with the value from before the edit.
    const QVariant saved = FOldValue;
    try {
        if (FEditOption.DoEmptyCheck && text().isEmpty()) {
            fail(QStringLiteral("値を入力して下さい"));
        }
        CheckLength(text());
        QString formatted = FormatText(text());
        switch (FExitAutoTrim) {
        case eaNone:
            break;
        case eaTrim:
            formatted = QenCommon().TrimJ(formatted);
            break;
        case eaTrimLeft:
            formatted = QenCommon().TrimJ_L(formatted);
            break;
        case eaTrimRight:
            formatted = QenCommon().TrimJ_R(formatted);
            break;
        }
        FValidating = true;
        SetText(formatted);
        FValidating = false;
        // The length is tested again because formatting can lengthen the text. Separators count
        // here, unlike in SetText: with MaxLength 4 a typed "1234" becomes "1,234" and is refused.
        CheckLength(text());
        FOldValue = saved;
        return true;
    } catch (const EQenEditError& e) {
        FValidating = false;
        FOldValue = saved;
        DoInvalid(e.Msg);
        return false;
    }
}

void TQenEdit::ErrCheck() {
    if (OnErrCheck) {
        OnErrCheck(this);
    }
}

void TQenEdit::DoChangeAtExit() {
    if (OnChangeAtExit) {
        OnChangeAtExit(this);
    }
}

void TQenEdit::DoEnterKey() {
    if (OnEnterKey) {
        OnEnterKey(this);
    }
}

// Marks the error, selects the text and brings the focus back, which matters when the box was left
// by mouse and the focus has already gone. An OnInvalid handler takes the place of the message;
// without one, the exception carries the text to Guarded if FShowMsg is set, so callers outside
// Guarded must expect it.
void TQenEdit::DoInvalid(const QString& msg) {
    SetShowError(true);
    if (OnInvalid) {
        OnInvalid(this, msg);
    }
    selectAll();
    if (!FLoading) {
        setFocus(Qt::OtherFocusReason);
    }
    if (!OnInvalid && FShowMsg) {
        throw EQenEditError(msg);
    }
}

void TQenEdit::ShowMessage(const QString& msg) {
    showErrorBox(this, msg);
}

// Runs one step of event handling; a raised validation message is shown here and goes no
// further, so no exception ever reaches the event loop.
template <typename F> bool TQenEdit::Guarded(F&& f) {
    try {
        return f();
    } catch (const EQenEditError& e) {
        ShowMessage(e.Msg);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("エラー"));
    }
    // A raised error counts as a failed step, which is what makes focusNextPrevChild hold the
    // focus.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Focus and keys

void TQenEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    const Qt::FocusReason r = e->reason();
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) {
        return; // the window came back; the box itself was not entered
    }
    if (FAutoSelect) {
        selectAll();
    }
    // Entering the box starts a new edit: leftovers from the last one are cleared, and the present
    // value becomes the reference that RunExit compares with.
    FFlg1 = false;
    FDoOnEnterKey = false;
    FInKeydown = false;
    FOldValue = Value();
}

// The leave sequence in fixed order: validate, history, change, Enter. FFlg1 means HandleEnter has
// already reported both events for this text, so they are skipped. If the change handler raises,
// FOldValue stays as it was and the change remains pending.
bool TQenEdit::RunExit() {
    if (!ValidateEdit()) {
        return false;
    }
    AddHistory(text());
    if (!FFlg1) {
        if (!sameValue(Value(), FOldValue)) {
            update();
            try {
                DoChangeAtExit();
            } catch (...) {
                FInKeydown = false;
                FDoOnEnterKey = false;
                throw;
            }
            FOldValue = Value();
        }
        if (FDoOnEnterKey) {
            // Cleared before the handler runs, so that a handler which moves the focus does not
            // cause a second Enter report.
            FDoOnEnterKey = false;
            DoEnterKey();
        }
    }
    FInKeydown = false;
    return true;
}

bool TQenEdit::focusNextPrevChild(bool next) {
    // Leaving by keyboard: the leave sequence runs before the focus moves, and a failed
    // validation keeps the focus here.
    if (!Guarded([this] { return RunExit(); })) {
        // True tells Qt that the key has been dealt with, so it looks no further for a widget to
        // focus.
        return true;
    }
    // The move below triggers focusOutEvent on this box; the flag stops it from running the leave
    // sequence a second time.
    FExitDone = true;
    const bool moved = QLineEdit::focusNextPrevChild(next);
    FExitDone = false;
    return moved;
}

void TQenEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    const Qt::FocusReason r = e->reason();
    // Switching windows or opening a popup, such as the history menu, is not leaving the box.
    if (FExitDone || r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) {
        return;
    }
    Guarded([this] { return RunExit(); });
}

void TQenEdit::HandleEnter() {
    if (FGoNextOnEnterKey) {
        // Through the event queue, as if Tab had been pressed: the focus moves on and the leave
        // sequence reports the change and the Enter key.
        QCoreApplication::postEvent(this,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
        QCoreApplication::postEvent(
            this, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
        return;
    }
    if (!OnEnterKey) {
        return;
    }
    Guarded([this] {
        if (!ValidateEdit()) {
            return false;
        }
        if (!sameValue(Value(), FOldValue)) {
            // Enter is reported here while the focus stays. FFlg1 keeps RunExit from repeating the
            // events until a further key reaches the line edit or the box is entered again.
            FFlg1 = true;
            DoChangeAtExit();
        }
        const QVariant previous = FOldValue;
        FOldValue = Value();
        FDoOnEnterKey = false;
        FFlg1 = true;
        try {
            DoEnterKey();
        } catch (...) {
            // A failed Enter handler restores the old reference, so pressing Enter again sees the
            // value as changed once more.
            FOldValue = previous;
            throw;
        }
        return true;
    });
}

void TQenEdit::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;

    FDoOnEnterKey = false;
    if (key == Qt::Key_D && (e->modifiers() & Qt::ControlModifier) && !isReadOnly()) {
        e->accept();
        PopupHistory();
        return;
    }
    if (!enter) {
        // Lets the next SetText that changes the value report it, whatever FChangeEventMode says.
        FInKeydown = true;
    }

    if (enter) {
        e->accept();
        FDoOnEnterKey = true;
        HandleEnter();
        return;
    }
    // Escape undoes an edit first; in an unmodified box it passes on to the base class.
    if (key == Qt::Key_Escape && isModified()) {
        undo();
        e->accept();
        return;
    }
    const int maxLength = FEditOption.Length.MaxLength;
    const QString typed = e->text();
    // True for a key that would insert a printable character. Control and Meta combinations are
    // excluded so that shortcuts still work in a full box.
    const bool character = !typed.isEmpty() && typed[0] >= u' ' && typed[0] != QChar(0x7F) &&
                           !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    // With a selection, typing replaces text and is let through. Pasted text is not limited here;
    // CheckLength in ValidateEdit catches it.
    if (maxLength > 0 && text().size() >= maxLength && !hasSelectedText() && character && key != Qt::Key_Backspace) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && e->modifiers() == Qt::ShiftModifier)) {
        e->accept();
        Paste();
        return;
    }
    FFlg1 = false;
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// History and paste

QMenu* TQenEdit::HistoryMenu() const {
    // Made when first asked for: most boxes never have a history, and a menu is costly to make.
    if (!FHistoryMenu) {
        FHistoryMenu = new QMenu(const_cast<TQenEdit*>(this));
        FHistoryMenu->setObjectName(QStringLiteral("HistoryMenu"));
    }
    return FHistoryMenu;
}

// An entry already present is removed first, so using it again moves it to the top without a
// duplicate. The list is cut to 14 before the new entry goes in, which keeps it at kHistoryMax,
// and the menu is rebuilt to match.
void TQenEdit::AddHistory(const QString& t) {
    if (t.isEmpty()) {
        return;
    }
    FHistory.removeAll(t);
    while (FHistory.size() > kHistoryMax - 1) {
        FHistory.removeLast();
    }
    FHistory.prepend(t);
    QMenu* menu = HistoryMenu();
    menu->clear();
    for (const QString& entry : std::as_const(FHistory)) {
        QString caption = entry;
        caption.replace(u'&', QStringLiteral("&&")); // no accelerators in the entries
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, entry] { ChooseHistory(entry); });
    }
}

void TQenEdit::PopupHistory() {
    if (FHistory.isEmpty()) {
        return;
    }
    HistoryMenu()->popup(mapToGlobal(QPoint(width(), 0)));
}

// A chosen entry goes through SetText and is checked like any other input, since limits or style
// may have changed since it was stored; Guarded shows the message if it is refused.
void TQenEdit::ChooseHistory(const QString& entry) {
    Guarded([this, &entry] {
        SetText(entry);
        return true;
    });
    AddHistory(entry);
    selectAll();
}

void TQenEdit::StripLineBreaks(int oldLength) {
    QString t = text();
    if (!t.contains(u'\r') && !t.contains(u'\n')) {
        return;
    }
    const int caret = cursorPosition();
    const int selLength = selectedText().size();
    const qsizetype before = t.size();
    t.remove(u'\r');
    t.remove(u'\n');
    const int removed = int(before - t.size());
    Q_UNUSED(oldLength);
    QLineEdit::setText(t);
    // setText resets the modified flag, but the paste was an edit by the user.
    setModified(true);
    // The caret stands behind the pasted text, so it moves left by the characters removed: after
    // "ab\r\ncd" it goes from 6 to 4.
    const int pos = std::max(0, caret - removed);
    if (selLength > 0) {
        setSelection(pos, selLength);
    } else {
        setCursorPosition(pos);
    }
}

void TQenEdit::Paste() {
    if (isReadOnly()) {
        return;
    }
    const int oldLength = text().size();
    paste();
    StripLineBreaks(oldLength);
}

void TQenEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The standard menu's paste action would bypass the removal of line breaks, so it is found by
    // the object name Qt gives it and connected to Paste instead.
    if (auto* pasteAction = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        disconnect(pasteAction, &QAction::triggered, nullptr, nullptr);
        connect(pasteAction, &QAction::triggered, this, &TQenEdit::Paste);
    }
    menu->popup(e->globalPos());
}

void TQenEdit::mouseReleaseEvent(QMouseEvent* e) {
    const int oldLength = text().size();
    // The base class performs the middle-button paste during this call, so the line breaks can be
    // removed only afterwards.
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::MiddleButton) {
        StripLineBreaks(oldLength); // the X11 selection paste
    }
}
