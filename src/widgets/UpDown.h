#pragma once
// A pair of small up and down arrow buttons bound to a validating edit box (its "associate"):
// a click steps the number in the box by Increment within Min..Max, the Up and Down keys in the
// box do the same, and the box reformats and validates the new text as usual.
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;
class TQenEdit;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    enum TUDBtnType { btNext, btPrev };

    explicit TUpDown(QWidget* parent = nullptr);
    ~TUpDown() override;

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    int Increment() const { return FIncrement; }
    bool Wrap() const { return FWrap; }
    bool ArrowKeys() const { return FArrowKeys; }
    void SetMin(int v);
    void SetMax(int v);
    // Moves to v (kept within Min..Max) and writes it into the associate.
    void SetPosition(int v);
    void SetIncrement(int v) { FIncrement = v; }
    void SetWrap(bool on) { FWrap = on; }
    void SetArrowKeys(bool on) { FArrowKeys = on; }

    TQenEdit* Associate() const { return FAssociate; }
    void SetAssociate(TQenEdit* edit);

    // One step up (btNext) or down (btPrev), as a click on that arrow does.
    void Click(TUDBtnType button);

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    std::function<void(TUpDown*, TUDBtnType)> OnClick;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void WriteAssociate();

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
    bool FArrowKeys = true;
    QPointer<TQenEdit> FAssociate;
    QToolButton* FUp;
    QToolButton* FDown;
};
