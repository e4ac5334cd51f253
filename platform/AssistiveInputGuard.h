// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

// Holds a window out of use for assistive technologies, which reach our
// controls over AT-SPI through Qt's accessible interfaces.
//
// The window's controls stay enabled, as their look must not change, but for
// the length of each call from outside they are marked disabled: every control
// then says it is unavailable, and Qt refuses presses and focus. A disabled
// line edit still takes inserted text though, a slider its value, a list its
// selection and a tab bar its current tab; whatever one call changed in the
// window is undone in the same event, before anything is painted or any timer
// reads it. Calls meant for other windows go through as ever.
class AssistiveInputGuard : public QObject
{
public:
    explicit AssistiveInputGuard(QWidget *window);
    ~AssistiveInputGuard() override;

    void setHeld(bool held);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void announce();

    QWidget *m_window;
    bool m_held = false;
};
