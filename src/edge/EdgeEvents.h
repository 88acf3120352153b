#pragma once
// The edge window's own posted notifications. The tab forwards the pointer entering and leaving
// it as the main window's own enter/leave notifications; the main window posts the edge
// enter/leave to itself so that each transition runs from the event loop.
#include <QEvent>

// The pointer came to the window or the tab / went away.
inline const QEvent::Type CM_MOUSEENTER = static_cast<QEvent::Type>(QEvent::User + 0x13);
inline const QEvent::Type CM_MOUSELEAVE = static_cast<QEvent::Type>(QEvent::User + 0x14);
// Arm the dwell timer / cancel it and slide back.
inline const QEvent::Type UM_EDGE_ENTER = static_cast<QEvent::Type>(QEvent::User + 0x401);
inline const QEvent::Type UM_EDGE_LEAVE = static_cast<QEvent::Type>(QEvent::User + 0x402);
// The seconds' thread woke the main thread to take over from it (see QuietTicker): nothing else
// to do.
inline const QEvent::Type UM_QUIET_WAKE = static_cast<QEvent::Type>(QEvent::User + 0x403);
