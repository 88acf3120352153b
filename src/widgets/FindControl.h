#pragma once
// TFindControl finds a top-level window of any running program by its title or its window
// class, and optionally a control inside it by class and text, exactly or by regular expression.
// FindNext continues a search without handing out a window (or control) twice.
//
// Regular expressions are case-insensitive and treat full-width and half-width forms, and
// hiragana and katakana, as equal. Exact comparisons are plain and case-sensitive.
//
// A control class that starts with ":UIEl:" searches accessibility elements by their localized
// control type instead of child windows. That goes through WindowService::uiElements; where no
// accessibility service answers (on X11 there is none), such a search finds nothing.
#include "platform/os/WindowService.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

class TFindControl : public QObject {
    Q_OBJECT
public:
    // service: where windows come from; nullptr uses the platform's windowService().
    explicit TFindControl(QObject* AOwner = nullptr, WindowService* service = nullptr);
    ~TFindControl() override;

    QString SearchClassName() const { return FSearchClassName; }
    void setSearchClassName(const QString& v) { FSearchClassName = v; }
    QString SearchFormName() const { return FSearchFormName; }
    void setSearchFormName(const QString& v) { FSearchFormName = v; }
    QString SearchFormClassName() const { return FSearchFormClassName; }
    void setSearchFormClassName(const QString& v) { FSearchFormClassName = v; }
    bool SearchFormRegExp() const { return FSearchFormRegExp; }
    void setSearchFormRegExp(bool v) { FSearchFormRegExp = v; }
    QString SearchText() const { return FSearchText; }
    void setSearchText(const QString& v) { FSearchText = v; }
    bool SearchTextRegExp() const { return FSearchTextRegExp; }
    void setSearchTextRegExp(bool v) { FSearchTextRegExp = v; }

    // The control found, or the window itself when no control was searched; 0 when none.
    WindowId FindControlHandle() const { return FFindControlHandle; }
    // The top-level window found; 0 when none.
    WindowId FindFormHandle() const { return FFindFormHandle; }
    // Where the windows come from.
    WindowService& Service() const { return *FService; }

    // A new search from the properties. With both the title and the window class empty nothing
    // is searched, false is returned and the handles keep their values.
    bool Find(bool Focus = false);
    // Find(true): a UI element found is also given the focus.
    bool FindAndFocus() { return Find(true); }
    // The next match of the last search, skipping everything handed out since its Find.
    bool FindNext();

    // The key a handle is listed under: at least 8 upper-case hexadecimal digits.
    static QString handleKey(WindowId h);

    // Folds text for width- and kana-insensitive matching: full-width ASCII and the ideographic
    // space become ASCII, half-width katakana (with its sound marks) becomes full-width katakana,
    // hiragana becomes katakana.
    static QString foldWidthAndKana(const QString& text);
    // The same folding for a pattern: folded characters that are syntax in a pattern are escaped,
    // so "（" still matches a parenthesis instead of opening a group.
    static QString foldPattern(const QString& pattern);

private:
    // Visits the top-level windows with the window test; true when something was found.
    void enumerateWindows();
    bool windowTest(const TopLevelWindowInfo& w);
    bool controlSearch(WindowId w);
    bool uiElementSearch(WindowId w);
    bool textMatches(const QString& text) const;
    void takeResult();

    WindowService* FService;

    QString FSearchClassName;
    QString FSearchFormName;
    QString FSearchFormClassName;
    bool FSearchFormRegExp = false;
    QString FSearchText;
    bool FSearchTextRegExp = false;
    WindowId FFindControlHandle = 0;
    WindowId FFindFormHandle = 0;
    bool FFindResult = false;

    bool NeedUIFocus = false;
    bool WSearchUIClass = false;
    QString WSearchClassName;
    QString WSearchFormName;
    QString WSearchFormClassName;
    bool WSearchFormRegExp = false;
    QString WSearchText;
    bool WSearchTextRegExp = false;
    // The expression engine of one Find or FindNext call (compiled once per call); an invalid
    // expression matches nothing.
    std::optional<QRegularExpression> FFormRegExp;
    std::optional<QRegularExpression> FTextRegExp;
    QStringList WFindControlHandle;
    QStringList WFindFormHandle;
    bool WFindResult = false;
};
