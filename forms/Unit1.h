// SPDX-License-Identifier: MIT
#pragma once

#include "ui_Unit1.h"

#include <QWidget>

class QColorDialog;
class QFileDialog;
class QMenu;
class QAction;
class QTimer;
class WindowDisabler;

// The main window. Its components are published under their layout names
// (from Ui::TForm1) and its methods are their handlers, in the order of the
// window's component tables.
class TForm1 : public QWidget, public Ui::TForm1
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QTimer *tmr1 = nullptr;
    QTimer *tmr2 = nullptr;
    QTimer *tmr3 = nullptr;
    QTimer *tmr4 = nullptr;
    QTimer *tmr5 = nullptr;
    QTimer *tmr6 = nullptr;
    QFileDialog *dlgSave1 = nullptr;
    QColorDialog *dlgColor1 = nullptr;
    QColorDialog *dlgColor2 = nullptr;
    QMenu *pm1 = nullptr;
    QAction *Reset1 = nullptr;

    // The window's alpha-blend value, 0 transparent to 255 opaque.
    quint8 alphaBlendValue() const { return m_alphaBlendValue; }
    void setAlphaBlendValue(quint8 value);

    // Disabled, the window takes no input but keeps its look (its controls
    // stay enabled); QWidget::setEnabled would grey them all.
    bool isWindowEnabled() const;
    void setWindowEnabled(bool enabled);

    // The glyph label's size in points; Qt cannot hold sizes of 0 and below.
    int glyphPointSize() const;

    void FormCreate();
    void FormClose();

    void lst1Click();
    void lst1MouseMove();

    void btn4Click();
    void btn3Click();
    void btn5Click();
    void btn6Click();
    void btn2Click();
    void btn9Click();
    // The fonts a rescan found after a start with out-of-date caches join the
    // list; the selected family stays selected, and nothing pulses.
    void addFontsFound();
    // Opens font files for this run: their families join the list, marked as
    // not installed, and the first one's is selected. Returns a line for each
    // file that could not be opened.
    QStringList openFontFiles(const QStringList &files);

    void tmr1Timer();
    void trckbr1Change();
    void edt2Change();
    void btn14Click();
    void btn15Click();
    void btn11Click();
    void Reset1Click();
    void scrlbx1Click();
    void pnl1MouseDown(const QPoint &pos);
    void pnl1MouseMove(const QPoint &pos);
    void pnl1MouseUp();

    void lst2Click();
    void btn7Click();
    void btn8Click();
    void btn10Click();
    void scrlbx2Click();
    void lbl11MouseDown(const QPoint &pos);
    void lbl11MouseMove(const QPoint &pos);
    void lbl11MouseUp();
    void btn12Click();
    void btn13Click();

    void tmr2Timer();
    void tmr3Timer();
    void tmr4Timer();
    void tmr5Timer();
    void tmr6Timer();

    void dlgSave1Show();
    void dlgSave1Close();
    void dlgColor1Show();
    void dlgColor1Close();
    void dlgColor2Show();
    void dlgColor2Close();

    void btn1Click();

    // The texts the "Key" box shows, and the box itself; tests drive it.
    QString keyMessageText() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createComponents();
    void refillFontList(const QString &selected);
    void markOpenedFonts();
    void programFontsChanged();
    void createSaveDialog();
    void createColourDialogs();
    void connectHandlers();
    void selectFontRow(int row);
    void setSampleColour(const QColor &colour);
    void applyGlyphFont();
    void showSamplesSoon();
    void armClock();

    // What the handlers remember from one call to the next. Each window has its
    // own, so a second window starts from its layout, not from the first one's.
    struct HandlerMemory
    {
        // Points, as the glyph buttons count them; may go to zero and below.
        int glyphPoints = 0;
        // The slider position the change handler last ran for, so that a scroll
        // notification and the value change it causes run the handler once.
        int sliderPosition = 0;
        // The second the clock last showed.
        qint64 clockSecond = -1;
    };

    HandlerMemory m_memory;
    quint8 m_alphaBlendValue = 0;
    bool m_samplesPending = false;
    QString m_lastListFile = QStringLiteral("Fonts");
    WindowDisabler *m_disabler = nullptr;
    // The opened files' families as the list shows them.
    QStringList m_listedOpened;
    // Made before the rescan of the folders whose caches were out of date.
    bool m_fontsPending = false;
};

extern TForm1 *Form1;
