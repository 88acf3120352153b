#pragma once
// Pictures of a window's parts drawn ahead of their time (a ticking clock's next seconds) and put
// in place later, each in its turn, without repainting: what the labels that draw ahead share.
#include <QImage>
#include <QList>
#include <QRect>

#include <limits>
#include <utility>

class QWidget;

// Copies picture into the backing store of the window top at area (window coordinates), so that
// the toolkit shows it again when the window is exposed. With expected given, only when the store
// holds expected there now (what the picture was drawn to follow). False, with nothing changed,
// when the store cannot take it (not exposed, scaled, another depth, a size that differs).
bool PutInBackingStore(QWidget* top, const QRect& area, const QImage& picture, const QImage& expected = QImage());

// The part of the window top at area (window coordinates) as a paint of the window draws it now:
// its background and every child there (RGB32).
QImage RenderWindowArea(QWidget* top, const QRect& area);

// The smallest rectangle holding every pixel in which two pictures of the same size differ (empty
// when none does).
QRect DifferingArea(const QImage& a, const QImage& b);

// Steps drawn ahead for consecutive seconds, shown one a second in their turn.
template <class Step> class AheadSeconds {
public:
    // steps[0] is for firstSecond, each next one for the second after.
    void Set(QList<Step> steps, qint64 firstSecond) {
        FSteps = std::move(steps);
        FFirst = firstSecond;
        FNext = 0;
    }
    void Clear() {
        FSteps.clear();
        FNext = 0;
    }
    bool Empty() const { return FNext >= FSteps.size(); }
    // The steps left: how many, the second the first of them is for, and the k-th of them.
    qsizetype Left() const { return FSteps.size() - FNext; }
    qint64 NextSecond() const { return FFirst + FNext; }
    const Step& Ahead(qsizetype k) const { return FSteps[FNext + k]; }
    // The step for second when it is the next in turn; otherwise (none left, a second missed or
    // shown twice) none, and the ones left are forgotten: each step changes what the one before
    // it showed.
    const Step* Due(qint64 second) {
        if (Empty() || second != FFirst + FNext) {
            Clear();
            return nullptr;
        }
        return &FSteps[FNext];
    }
    // The step Due gave was shown.
    void Shown() {
        if (++FNext >= FSteps.size()) {
            Clear();
        }
    }

private:
    QList<Step> FSteps;
    qint64 FFirst = std::numeric_limits<qint64>::min();
    qsizetype FNext = 0;
};
