#pragma once
// The memo dialog: the one-off memo of a date in the upper half and the yearly memo of its month
// and day in the lower half, each with a mark and a mark colour. It only holds the controls; who
// opens it reads the memo files into it and saves what it holds (see EdgeMemos).
//
// OK does not close the dialog by itself: it asks OnOk first, which saves and answers whether
// the dialog may close. A save that fails thus leaves the dialog open with everything typed.
#include "platform/Color.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QFrame;
class QPlainTextEdit;
class QWidget;
class TColorPickCombo;
class TGradationControl;
class TQenButton;
class TQenLabel;

class TFRM_MEMO : public QDialog {
    Q_OBJECT
public:
    // The four marks a day can carry, in the order of both mark lists.
    static const QStringList& Marks();

    // A window of its own (own taskbar entry), application modal, centred on the screen it is
    // shown on. parent only decides the screen; the dialog is not its child window.
    explicit TFRM_MEMO(QWidget* screenOf = nullptr);
    ~TFRM_MEMO() override;

    QPlainTextEdit* MEMO = nullptr;
    QComboBox* CBO_MARK = nullptr;
    QWidget* PNL_MARKCOLOR = nullptr;
    TColorPickCombo* CBO_MARKCOLOR = nullptr;
    TQenButton* BTN_CLEAR = nullptr;
    QFrame* Bevel1 = nullptr;
    TGradationControl* GradationControl = nullptr;
    TQenLabel* LBL_K = nullptr;
    QPlainTextEdit* KMEMO = nullptr;
    QComboBox* CBO_KMARK = nullptr;
    QWidget* PNL_KMARKCOLOR = nullptr;
    TColorPickCombo* CBO_KMARKCOLOR = nullptr;
    TQenButton* BTN_KCLEAR = nullptr;
    TQenButton* BTN_OK = nullptr;
    TQenButton* BTN_CANCEL = nullptr;

    // Selects the list item equal to mark; a mark that is not one of the four leaves the list
    // without a selection.
    static void SelectMark(QComboBox* list, const QString& mark);
    // The selected item's text, or the empty text when none is selected.
    static QString SelectedMark(const QComboBox* list);

    // Asked when OK is pressed; true closes the dialog with Accepted. Without a handler OK
    // closes at once.
    std::function<bool()> OnOk;

    void BTN_CLEARClick();
    void BTN_KCLEARClick();
    void BTN_OKClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    QPlainTextEdit* createMemoEdit(const char* name, int top);
    QComboBox* createMarkList(const char* name, int top);
    TColorPickCombo* createColorPicker(QWidget*& panel, const char* panelName, const char* name, int top);
    TQenButton* createButton(const char* name, const QString& caption, QRect place);
    void centreOnScreen();
    QWidget* FScreenOf = nullptr;
};
