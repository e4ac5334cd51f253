// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>

#include <functional>

class QWidget;

namespace orvane {

// What a window knows of the frame its window manager draws around it. The frame
// exists only some time after the window is shown, and Qt reports no event for
// that: the tracker watches for it, keeps what depends on the frame up to date
// and finishes what had to wait for it. The window owns its tracker.
class WindowFrameTracker : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit WindowFrameTracker(QWidget *window);
    ~WindowFrameTracker() override;

    // A window framed by the same window manager, whose frame is the best guess
    // of this window's until it has one of its own. Asked each time, so it may
    // come and go.
    void setStandIn(std::function<const QWidget *()> standIn);

    // The window's height, title bar and frame included, and the height to hold
    // it at: when the frame turns out taller or shorter than assumed, the client
    // area gives way.
    int outerHeight() const;
    void setOuterHeight(int height);
    // The height set last, whatever the window system has made of it so far.
    int heldOuterHeight() const { return m_outerHeight; }
    // The client area's height never goes below this, however tall the frame
    // (a title bar of 40 pixels, or Qt's own on Wayland): the outer height
    // gives way instead.
    void setMinimumClientHeight(int height);

    // Centres the whole window, frame included, on the primary screen's
    // available area. Before the window is framed its client area goes where
    // the frame will be, and the window is centred again once it is framed.
    void centreOnScreen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    // The window's frame once the window manager has framed it, and the last one
    // it had while it is hidden; until then the stand-in's. Nothing on the
    // offscreen platform, whose frames no window manager draws, nor for a
    // frameless window.
    QMargins margins() const;
    QMargins ownMargins() const;
    bool frameless() const;
    void applyOuterHeight();
    int clientHeightFor(int frameHeight) const;
    void frameMayHaveChanged();

    QWidget *m_window;
    std::function<const QWidget *()> m_standIn;
    mutable QMargins m_ownMargins;
    // 0 while the window's height is its own affair.
    int m_outerHeight = 0;
    int m_appliedFrameHeight = 0;
    int m_minimumClientHeight = 1;
    bool m_centreWhenFramed = false;
};

} // namespace orvane
