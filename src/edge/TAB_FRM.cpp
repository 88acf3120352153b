#include "edge/TAB_FRM.h"

#include "edge/EdgeEvents.h"
#include "platform/FormatDateTime.h"
#include "platform/os/WindowService.h"
#include "widgets/vyrLabel.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <QWindow>

QString BuildTabCaption(const QString& title, bool withDateTime, const QString& format, TDateTime now) {
    if (!withDateTime) {
        return title;
    }
    QString text;
    if (!FormatDateTime(format, now, text)) {
        return title + QStringLiteral(" - ") + QStringLiteral("書式エラー");
    }
    return title + QStringLiteral(" - ") + text;
}

// ---------------------------------------------------------------------------------------------

TFRM_TAB::TFRM_TAB(QWidget* parent, WindowService* service)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_service(service ? service : &windowService()) {
    setObjectName(QStringLiteral("FRM_TAB"));
    setWindowTitle(QStringLiteral("TAB - Orvane"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    SetColor(clBlack);

    LBL_TAB = new TvyrLabel(this);
    LBL_TAB->setObjectName(QStringLiteral("LBL_TAB"));
    // Presses on the caption belong to the tab window, which drags.
    LBL_TAB->setAttribute(Qt::WA_TransparentForMouseEvents);
    LBL_TAB->setGeometry(0, 0, 65, 13);
    TFont f;
    f.Name = QStringLiteral("Tahoma");
    f.Height = -11;
    f.Color = clWhite;
    LBL_TAB->SetFont(f);
    LBL_TAB->SetColor(clBlack);
    LBL_TAB->SetStyle(vyrNormal);
    LBL_TAB->Effect3D()->SetStyle(vyrCool);
    LBL_TAB->Effect3D()->SetOrientation(vyrLeft);
    LBL_TAB->Effect3D()->SetDepth(0);
    LBL_TAB->Effect3D()->SetShadowedColor(clGray);
    LBL_TAB->SetPenWidth(1);
    LBL_TAB->SetCaption(QStringLiteral("Orvane"));

    m_clock.setSingleShot(true);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        RefreshClock();
        armClock();
    });

    FormCreate();
}

TFRM_TAB::~TFRM_TAB() = default;

void TFRM_TAB::FormCreate() {
    Moving = false;
    MoveOK = false;
    SetMode(abeLeft);
}

void TFRM_TAB::SetMainWindow(QWidget* main) {
    m_main = main;
}

void TFRM_TAB::SetMode(TSCBarEdge E) {
    Edge = E;
    LBL_TAB->SetAngle(0);
    LBL_TAB->SetTag(int(E));
    // Measured with one "i" more, which gives the letters room at both ends: the label sizes
    // itself to that text once (at angle 0), then keeps its size while the clock runs.
    const QString caption = LBL_TAB->Caption();
    LBL_TAB->SetCaption(caption + QStringLiteral("i"));
    LBL_TAB->SetAutoSize(true);
    LBL_TAB->SetAutoSize(false);
    LBL_TAB->SetCaption(caption);
    const int w = LBL_TAB->width();
    const int h = LBL_TAB->height();
    QSize label;
    switch (E) {
    case abeLeft:
        LBL_TAB->SetAngle(270);
        label = QSize(h, w + 10);
        break;
    case abeRight:
        LBL_TAB->SetAngle(90);
        label = QSize(h, w + 10);
        break;
    default:
        label = QSize(w + 10, h);
        break;
    }
    LBL_TAB->setGeometry(QRect(QPoint(0, 0), label));
    setFixedSize(label);
}

void TFRM_TAB::SetColor(TColor c) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(c));
    setPalette(pal);
    if (LBL_TAB) {
        LBL_TAB->SetColor(c);
    }
}

void TFRM_TAB::SetAlphaBlend(bool on, int value) {
    setWindowOpacity(on ? qBound(0, value, 255) / 255.0 : 1.0);
}

void TFRM_TAB::SetClock(bool on, const QString& title, const QString& format) {
    m_clockTitle = title;
    m_clockFormat = format;
    if (!on) {
        m_clock.stop();
        return;
    }
    RefreshClock();
    armClock();
}

void TFRM_TAB::RefreshClock() {
    LBL_TAB->SetCaption(BuildTabCaption(m_clockTitle, true, m_clockFormat, Now()));
}

void TFRM_TAB::armClock() {
    // Wake just after the next full second, so the shown seconds change in step with the clock.
    const int msec = QTime::currentTime().msec();
    m_clock.start(1000 - msec + 5);
}

void TFRM_TAB::forward(QEvent::Type type) {
    if (m_main) {
        QCoreApplication::postEvent(m_main, new QEvent(type));
    }
}

void TFRM_TAB::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    forward(CM_MOUSEENTER);
}

void TFRM_TAB::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    forward(CM_MOUSELEAVE);
}

void TFRM_TAB::FormMouseDown(Qt::MouseButton button, QPoint globalPos) {
    if (button != Qt::LeftButton || !MoveOK) {
        return;
    }
    Moving = true;
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    m_dragOffset = globalPos - pos();
    // Our own move loop: works the same with and without a window manager, and keeps the tab
    // on its edge at every step.
    grabMouse();
}

void TFRM_TAB::FormMouseMove(QPoint globalPos) {
    if (!Moving) {
        return;
    }
    const EdgeRect tab = EdgeRect::fromQRect(geometry());
    const QPoint proposed = globalPos - m_dragOffset;
    if (m_main) {
        move(ClampTabDrag(Edge, EdgeRect::fromQRect(m_main->geometry()), tab, proposed));
    }
}

void TFRM_TAB::FormMouseUp() {
    if (Moving) {
        releaseMouse();
        QGuiApplication::restoreOverrideCursor();
    }
    if (MoveOK && m_main && m_main->windowHandle() && windowHandle()) {
        m_service->stackBelow(windowHandle()->winId(), m_main->windowHandle()->winId());
    }
    Moving = false;
}

void TFRM_TAB::mousePressEvent(QMouseEvent* e) {
    FormMouseDown(e->button(), e->globalPosition().toPoint());
}

void TFRM_TAB::mouseMoveEvent(QMouseEvent* e) {
    FormMouseMove(e->globalPosition().toPoint());
}

void TFRM_TAB::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        FormMouseUp();
    }
}

void TFRM_TAB::showEvent(QShowEvent* e) {
    // Window-manager hints go on the native window before it is mapped; managers drop the
    // task-bar state on hide, so it is written before every show.
    if (QWindow* w = windowHandle()) {
        if (!m_hintsSet) {
            m_service->setWindowClass(w->winId(), QStringLiteral("orvane"), QStringLiteral("TFRM_TAB"));
            m_service->setDockType(w->winId());
            m_hintsSet = true;
        }
        m_service->setSkipTaskbar(w->winId());
    }
    QWidget::showEvent(e);
}
