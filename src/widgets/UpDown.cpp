/*
 * Steps an integer with two arrow buttons, or with the Up and Down keys caught in the associated
 * edit box, and shows it there. Both ways meet in Click, which first takes over a number typed
 * into the box, steps it, then wraps it or stops it at the end of the range. SetPosition stores
 * the result and writes the box, and OnClick is called after that.
 */
#include "widgets/UpDown.h"

#include "widgets/QenEdit.h"
#include "widgets/UserMessage.h"

#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    for (QToolButton* b : {FUp, FDown}) {
        b->setAutoRepeat(true);
        // Keyboard focus stays in the edit box, so its arrow keys go on working after a click
        // here.
        b->setFocusPolicy(Qt::NoFocus);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    FUp->setObjectName(QStringLiteral("UpButton"));
    FDown->setObjectName(QStringLiteral("DownButton"));
    connect(FUp, &QToolButton::clicked, this, [this] { Click(btNext); });
    connect(FDown, &QToolButton::clicked, this, [this] { Click(btPrev); });
    resize(15, 20);
}

TUpDown::~TUpDown() {
    if (FAssociate) {
        FAssociate->removeEventFilter(this);
    }
}

void TUpDown::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int half = height() / 2;
    FUp->setGeometry(0, 0, width(), half);
    FDown->setGeometry(0, half, width(), height() - half);
}

void TUpDown::SetMin(int v) {
    FMin = v;
    // Min and Max are set one at a time and may cross for a while, but std::clamp needs its bounds
    // in order: Min 200 with Max still 100 keeps the position in 100..200. The box is not
    // rewritten here.
    FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
}

void TUpDown::SetMax(int v) {
    FMax = v;
    FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
}

void TUpDown::SetPosition(int v) {
    FPosition = std::clamp(v, std::min(FMin, FMax), std::max(FMin, FMax));
    WriteAssociate();
}

void TUpDown::SetAssociate(TQenEdit* edit) {
    if (FAssociate) {
        FAssociate->removeEventFilter(this);
    }
    FAssociate = edit;
    if (FAssociate) {
        FAssociate->installEventFilter(this);
        WriteAssociate();
    }
}

void TUpDown::WriteAssociate() {
    if (!FAssociate) {
        return;
    }
    try {
        FAssociate->SetText(QString::number(FPosition));
    } catch (const EQenEditError& e) {
        // The range of the arrows and the limits of the box disagree; say so instead of letting
        // the failure reach the event loop.
        showErrorBox(FAssociate, e.Msg);
    }
}

void TUpDown::Click(TUDBtnType button) {
    // The box may have been typed into since the last step: continue from what it shows.
    if (FAssociate) {
        bool ok = false;
        QString shown = FAssociate->text();
        shown.remove(u',');
        const int typed = shown.trimmed().toInt(&ok);
        // Text that is no number leaves the last position as the start of the step.
        if (ok) {
            FPosition = std::clamp(typed, std::min(FMin, FMax), std::max(FMin, FMax));
        }
    }
    int next = FPosition + (button == btNext ? FIncrement : -FIncrement);
    if (next > FMax) {
        // With 0..100 and a step of 7, up from 98 gives 105, which wraps to 0 (not 4) or else
        // stops at 100.
        next = FWrap ? FMin : FMax;
    } else if (next < FMin) {
        next = FWrap ? FMax : FMin;
    }
    SetPosition(next);
    if (OnClick) {
        OnClick(this, button);
    }
}

bool TUpDown::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FAssociate && FArrowKeys && isEnabled() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Click(key == Qt::Key_Up ? btNext : btPrev);
            // The key is used up here, so the box does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
