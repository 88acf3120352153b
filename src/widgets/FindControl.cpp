/*
 * Searches top-level windows, and optionally the controls or UI elements inside them. Find copies
 * the search properties into the W fields and empties the two lists of keys already handed out;
 * FindNext works on those same fields, so a property changed in between counts only from the next
 * Find. Each pass enumerates from the beginning and stops at the first match whose key is not
 * listed yet, and takeResult then turns the newest keys back into handles. Patterns and the texts
 * they are matched against go through the same folding.
 */
#include "widgets/FindControl.h"

#include <QRegularExpression>

namespace {

// What an empty criterion is replaced with: a text no ordinary title or class is.
const QString kEmptyCriterion = QStringLiteral("\n\r");

constexpr int kTextTimeoutMs = 1000;

// Half-width katakana U+FF61..U+FF9D as their full-width forms.
const char16_t kHalfKana[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフ"
                             u"ヘホマミムメモヤユヨラリルレロワン";
// kHalfKana is indexed by the distance from this character, so table and bounds must change
// together: ｱ U+FF71 is entry 16.
constexpr char16_t kHalfFirst = 0xFF61;
constexpr char16_t kHalfLast = 0xFF9D;
constexpr char16_t kHalfVoiced = 0xFF9E;     // ﾞ
constexpr char16_t kHalfSemiVoiced = 0xFF9F; // ﾟ

bool takesVoicedMark(char16_t c) {
    // カ..チ alternate unvoiced and voiced; after the small ッ come ツ, テ, ト.
    if (c >= u'カ' && c <= u'チ') {
        return (c - u'カ') % 2 == 0;
    }
    if (c == u'ツ' || c == u'テ' || c == u'ト') {
        return true;
    }
    // These come in threes, plain, voiced and semi-voiced: ハ U+30CF, バ U+30D0, パ U+30D1. Remainder
    // 0 picks the plain one, and foldAt adds 1 or 2 to reach the others.
    if (c >= u'ハ' && c <= u'ホ') {
        return (c - u'ハ') % 3 == 0;
    }
    return c == u'ウ';
}

bool takesSemiVoicedMark(char16_t c) {
    return c >= u'ハ' && c <= u'ホ' && (c - u'ハ') % 3 == 0;
}

// Folds one character at text[i]; consumed is how many source characters it took.
QString foldAt(const QString& text, qsizetype i, qsizetype& consumed, bool& fromWide) {
    consumed = 1;
    fromWide = false;
    const char16_t c = text.at(i).unicode();
    if (c >= 0xFF01 && c <= 0xFF5E) {
        fromWide = true;
        // The full-width forms keep ASCII order at a fixed distance: Ａ U+FF21 becomes A U+0041.
        return QString(QChar(char16_t(c - 0xFEE0)));
    }
    if (c == 0x3000) {
        fromWide = true;
        return QStringLiteral(" ");
    }
    if (c >= 0x3041 && c <= 0x3096) {
        // Katakana lie 0x60 above hiragana: ぁ U+3041 becomes ァ U+30A1.
        return QString(QChar(char16_t(c + 0x60)));
    }
    if (c == 0x309D || c == 0x309E) { // ゝゞ
        return QString(QChar(char16_t(c + 0x60)));
    }
    if (c >= kHalfFirst && c <= kHalfLast) {
        char16_t full = kHalfKana[c - kHalfFirst];
        // A sound mark is taken together with its letter, so ｶﾞ becomes the single ガ. A mark that
        // does not suit the letter is left for the next call, which turns it into a full-width
        // mark of its own.
        if (i + 1 < text.size()) {
            const char16_t next = text.at(i + 1).unicode();
            if (next == kHalfVoiced && takesVoicedMark(full)) {
                // ヴ is not next to ウ in the code table, so adding 1 would give ェ.
                full = full == u'ウ' ? u'ヴ' : char16_t(full + 1);
                consumed = 2;
            } else if (next == kHalfSemiVoiced && takesSemiVoicedMark(full)) {
                full = char16_t(full + 2);
                consumed = 2;
            }
        }
        return QString(QChar(full));
    }
    if (c == kHalfVoiced) {
        return QString(QChar(u'゛'));
    }
    if (c == kHalfSemiVoiced) {
        return QString(QChar(u'゜'));
    }
    return QString(QChar(c));
}

} // namespace

TFindControl::TFindControl(QObject* AOwner, WindowService* service)
    : QObject(AOwner), FService(service ? service : &windowService()) {}

TFindControl::~TFindControl() = default;

QString TFindControl::handleKey(WindowId h) {
    return QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0')).toUpper();
}

QString TFindControl::foldWidthAndKana(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype consumed = 1;
        bool wide = false;
        out += foldAt(text, i, consumed, wide);
        // Advances by source characters, not by output length, so a sound mark already merged is
        // not folded again.
        i += consumed;
    }
    return out;
}

QString TFindControl::foldPattern(const QString& pattern) {
    static const QString syntax = QStringLiteral("\\^$.|?*+()[]{}-/#");
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size();) {
        qsizetype consumed = 1;
        bool wide = false;
        const QString folded = foldAt(pattern, i, consumed, wide);
        // Only characters that came from a full-width form are escaped: "？" becomes "\?", while a
        // plain "?" stays a quantifier.
        if (wide && syntax.contains(folded)) {
            out += QLatin1Char('\\');
        }
        out += folded;
        i += consumed;
    }
    return out;
}

bool TFindControl::Find(bool Focus) {
    NeedUIFocus = Focus;
    // windowTest accepts a match of title or class, so an empty criterion left as it is would
    // match every window without a title.
    WSearchFormName = FSearchFormName.isEmpty() ? kEmptyCriterion : FSearchFormName;
    WSearchFormClassName = FSearchFormClassName.isEmpty() ? kEmptyCriterion : FSearchFormClassName;
    WSearchFormRegExp = FSearchFormRegExp;
    QString cls = FSearchClassName;
    WSearchUIClass = FSearchClassName.left(6) == QLatin1String(":UIEl:");
    if (WSearchUIClass) {
        // Drops the six characters of the prefix. With nothing after it the class counts as empty,
        // and the window itself becomes the result.
        cls = FSearchClassName.mid(6);
    }
    WSearchClassName = cls.isEmpty() ? kEmptyCriterion : cls;
    // Not replaced when empty: an exact search then wants controls with empty text, while an empty
    // expression matches any text.
    WSearchText = FSearchText;
    WSearchTextRegExp = FSearchTextRegExp;

    WFindControlHandle.clear();
    WFindFormHandle.clear();
    WFindResult = false;

    if (!FSearchFormName.isEmpty() || !FSearchFormClassName.isEmpty()) {
        enumerateWindows();
        takeResult();
    }
    FFindResult = WFindResult;
    return FFindResult;
}

bool TFindControl::FindNext() {
    // After a failed search there is nothing to continue; both handles are zeroed, and only a
    // successful Find makes FindNext search again.
    if (!FFindResult) {
        FFindFormHandle = 0;
        FFindControlHandle = 0;
        return false;
    }
    WFindResult = false;
    enumerateWindows();
    takeResult();
    FFindResult = WFindResult;
    return FFindResult;
}

void TFindControl::takeResult() {
    if (!WFindResult) {
        FFindFormHandle = 0;
        FFindControlHandle = 0;
        return;
    }
    bool ok = false;
    // A successful pass appends one key to each list, so the last entries belong to this pass.
    FFindFormHandle = WFindFormHandle.last().toULongLong(&ok, 16);
    const WindowId control = WFindControlHandle.isEmpty() ? 0 : WFindControlHandle.last().toULongLong(&ok, 16);
    FFindControlHandle = ok ? control : FFindFormHandle;
}

void TFindControl::enumerateWindows() {
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    if (WSearchFormRegExp) {
        FFormRegExp.emplace(foldPattern(WSearchFormName), options);
    }
    if (WSearchTextRegExp) {
        FTextRegExp.emplace(foldPattern(WSearchText), options);
    }
    const QList<TopLevelWindowInfo> windows = FService->topLevelWindows();
    for (const TopLevelWindowInfo& w : windows) {
        if (windowTest(w)) {
            break;
        }
    }
    FFormRegExp.reset();
    FTextRegExp.reset();
}

namespace {
bool finds(const std::optional<QRegularExpression>& re, const QString& subject) {
    return re && re->isValid() && re->match(TFindControl::foldWidthAndKana(subject)).hasMatch();
}
} // namespace

// True stops the enumeration.
bool TFindControl::windowTest(const TopLevelWindowInfo& w) {
    bool match;
    if (WSearchFormRegExp) {
        // By expression only the title is tested; the window class plays no part.
        match = finds(FFormRegExp, w.title);
    } else {
        match = w.title == WSearchFormName || w.className == WSearchFormClassName;
    }
    if (!match) {
        return false;
    }
    const QString key = handleKey(w.id);
    // Without a control class the window's own key goes into both lists, so both handles come out
    // equal.
    if (WSearchClassName == kEmptyCriterion) {
        if (WFindFormHandle.contains(key)) {
            return false;
        }
        WFindFormHandle.append(key);
        WFindControlHandle.append(key);
        WFindResult = true;
        return true;
    }
    // A window is listed once something in it was found, so one search gives at most one control
    // per window.
    if (WFindFormHandle.contains(key)) {
        return false;
    }
    bool found = WSearchUIClass && uiElementSearch(w.id);
    if (!found) {
        // Also the fallback after a UI element search without result; child windows are then
        // compared with the class text without its prefix.
        found = controlSearch(w.id);
    }
    if (found) {
        // Windows without a match stay unlisted and are examined again by each FindNext.
        WFindFormHandle.append(key);
    }
    return found;
}

bool TFindControl::textMatches(const QString& text) const {
    if (WSearchTextRegExp) {
        return finds(FTextRegExp, text);
    }
    return text == WSearchText;
}

bool TFindControl::controlSearch(WindowId w) {
    const QList<ChildWindowInfo> children = FService->childWindows(w);
    for (const ChildWindowInfo& c : children) {
        // The class is compared first, so only controls of the right class are asked for their
        // text, which can take up to the timeout.
        if (c.className != WSearchClassName) {
            continue;
        }
        const std::optional<QString> text = FService->controlText(c.id, kTextTimeoutMs);
        // A control that does not answer counts as matching.
        if (text && !textMatches(*text)) {
            continue;
        }
        const QString key = handleKey(c.id);
        if (!WFindControlHandle.contains(key)) {
            WFindControlHandle.append(key);
            WFindResult = true;
            return true;
        }
    }
    return false;
}

bool TFindControl::uiElementSearch(WindowId w) {
    const QList<UiElementInfo> elements = FService->uiElements(w, WSearchClassName);
    for (const UiElementInfo& e : elements) {
        if (!textMatches(e.name)) {
            continue;
        }
        // Find sets this flag and FindNext leaves it alone, so continuing a FindAndFocus search
        // moves the focus too.
        if (NeedUIFocus) {
            FService->focusUiElement(e.id);
        }
        const QString key = handleKey(e.id);
        if (!WFindControlHandle.contains(key)) {
            WFindControlHandle.append(key);
            WFindResult = true;
            return true;
        }
    }
    return false;
}
