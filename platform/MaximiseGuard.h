// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace orvane {

// Keeps a window that cannot take the screen's size from staying maximised
// or full screen, whoever asks.
//
// Qt's own title bar on Wayland draws a maximise button on every window,
// whatever its flags and size limits say, and its click asks the compositor to
// maximise. The compositor answers with the screen's size and ends the program
// if the window's next picture is any other size, which a window held to a
// smaller size always is; and Qt sends the request to take it back only once
// the answer has been applied. So for that one answer the window may take the
// size it is given, and is asked back to its own size at once. The same goes
// for the compositor's own maximise command, which the program learns of
// from WaylandConfigureNotice.
//
// Elsewhere the window manager offers no maximising to such a window, and a
// maximised or full-screen state it sets anyway (a menu or key of its own) is
// undone straight away.
//
// A window without a minimise button that is minimised all the same (Qt's
// title bar on Wayland offers it on every window, and the compositor gives a
// client no way to bring it back) is shown again at once: the About window
// holds the main window while it is open. So is a modal dialog, which holds
// the windows it blocks; other dialogs are left to the compositor. The
// window owns its guard. docs/window-states.md has every flow.
class MaximiseGuard : public QObject
{
    Q_OBJECT
public:
    explicit MaximiseGuard(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindowHandle();
    void stateRequested();
    void stateApplied();
    void braceForMaximise();
    void unbrace();
    void liftLimits();
    void holdToLimits();
    void leaveMaximised();
    void showAgain();
    // Whether the window could take the size the state gives it.
    bool fits(Qt::WindowStates states) const;

    QWidget *m_window;
    // The native window watched; a widget may get a new one when its flags change.
    QPointer<QWindow> m_handle;
    // Between a maximise request on Wayland and the compositor's return to
    // the normal state: the native window's size limits are lifted.
    bool m_yielding = false;
    // Between the compositor's own maximise of some window arriving and its
    // being applied: lifted too, in case it is this one.
    bool m_braced = false;
};

// Gives every top-level window the application shows a guard of its own, the
// message and colour boxes Qt builds included: the title bar on Wayland offers
// maximise on all of them.
void guardEveryWindow(QObject *application);

} // namespace orvane
