// SPDX-License-Identifier: MIT
#pragma once

#include "MemoryStatus.h"
#include "ui_Unit2.h"

#include <QMargins>
#include <QWidget>

class QTimer;

namespace orvane {
class WindowFrameTracker;
}

// The About window. Created hidden at start-up and shown again and again from
// the main window; it holds the main window disabled while it is open. Its
// components are published under their layout names (from Ui::Taboutwin1) and
// its methods are their handlers.
class Taboutwin1 : public QWidget, public Ui::Taboutwin1
{
    Q_OBJECT
public:
    explicit Taboutwin1(QWidget *parent = nullptr);
    ~Taboutwin1() override;

    QTimer *tmr1 = nullptr;
    QTimer *tmr2 = nullptr;
    QTimer *tmr3 = nullptr;
    QTimer *tmr4 = nullptr;
    QTimer *tmr5 = nullptr;

    // With alpha blending off the window is drawn opaque whatever the byte holds.
    bool alphaBlend() const { return m_alphaBlend; }
    void setAlphaBlend(bool on);
    quint8 alphaBlendValue() const { return m_alphaBlendValue; }
    void setAlphaBlendValue(quint8 value);

    // The height of the whole window, title bar and frame included.
    int outerHeight() const;
    void setOuterHeight(int height);

    void FormShow();
    void FormClose();
    void tmr1Timer();
    // Writes both readout lines from these figures.
    void showMemoryStatus(const orvane::MemoryStatus &status);
    void btn2Click();
    void tmr2Timer();
    void tmr3Timer();
    void tmr5Timer();
    void tmr4Timer();
    void btn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createComponents();
    void showPictures();
    void keepReadoutWhole();
    void connectHandlers();
    void applyOpacity();
    void handFocusOnFromAuthorButton();

    bool m_alphaBlend = false;
    quint8 m_alphaBlendValue = 255;
    bool m_figuresRead = false;
    int m_shownReadoutPace = 0;
    orvane::MemoryStatus m_shownStatus;
    bool m_placed = false;
    orvane::WindowFrameTracker *m_frame = nullptr;
    // The frame the window draws itself where the platform's would not do.
    QMargins m_ownFrame;
};

extern Taboutwin1 *aboutwin1;
