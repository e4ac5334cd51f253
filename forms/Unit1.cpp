// SPDX-License-Identifier: MIT
#include "Unit1.h"

#include "FixedRowHeight.h"
#include "MenuRoll.h"

#include "Application.h"
#include "FontListFile.h"
#include "FontResolver.h"
#include "GlyphFont.h"
#include "MaximiseGuard.h"
#include "Opacity.h"
#include "PlainText.h"
#include "ProcessEnd.h"
#include "ProgramFonts.h"
#include "PushButtonKeys.h"
#include "RoomForCaptions.h"
#include "SafeIconProvider.h"
#include "ScreenFonts.h"
#include "ShowHideWatch.h"
#include "TextFormats.h"
#include "TimerPacing.h"
#include "TimerRivalry.h"
#include "Unit2.h"
#include "WholeControls.h"
#include "WindowDisabler.h"
#include "WindowFrame.h"
#include "WindowFrameTracker.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <exception>
#include <iterator>

TForm1 *Form1 = nullptr;

namespace {

bool panelDragging = false;
qint32 panelAnchorX = 0;
qint32 panelAnchorY = 0;
bool glyphDragging = false;
qint32 glyphAnchorX = 0;
qint32 glyphAnchorY = 0;
bool nextBackIsWhite = true;

constexpr int clientWidth = 745;
constexpr int clientHeight = 552;
constexpr int hintDurationMs = 2500;
constexpr int fontRowHeight = 18;
// The characters page: codes 33 to 122 in four columns.
constexpr char16_t firstCharacter = 33;
constexpr char16_t lastCharacter = 122;
constexpr int characterColumns = 4;
constexpr int characterRowHeight = 20;
constexpr int msPerSecond = 1000;
// The fades' ticks: brightening and the close fade-out step every
// millisecond, dimming every five.
constexpr int fadeTickMs = 1;
constexpr int dimTickMs = 5;
// The sample panel is as wide as the normal sample plus a margin: the wider
// one after a size change or a new list, the narrower after a new font or
// text; with no text of the user's it has its layout width.
constexpr int panelMarginAfterResize = 140;
constexpr int panelMarginAfterText = 100;
constexpr int panelLayoutWidth = 377;
// Where Restore puts the panel, from the top left of the visible area.
constexpr int panelHomeOffset = 3;
// Between the end of the status line and the clock.
constexpr int statusClockGap = 8;
constexpr int sampleLayoutPoints = 24;
constexpr int glyphLayoutPoints = 48;
constexpr int glyphZoomStep = 10;
constexpr int glyphHomeX = 40;
constexpr int glyphHomeY = 32;

const QString defaultSampleTexts[] = {
    QStringLiteral("This is Normal Text"),
    QStringLiteral("This is Bold Text"),
    QStringLiteral("This is Italic Text"),
    QStringLiteral("This is Underline Text"),
};

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setFamily(QWidget *widget, const QString &family)
{
    QFont font = widget->font();
    if (font.family() == family && font.families() == QStringList{family})
        return;
    font.setFamilies({family});
    widget->setFont(font);
}

// Qt keeps the faces a font found in that font's own data, and a re-read of
// its fonts empties that data only while Qt's cache still lists it, which it
// stops doing at the first re-read: from the second on, a widget whose font
// was not set anew keeps the face found before (seen, Qt 6.4; a fallback face
// for good once its family was missing for a moment). A copy made by changing
// the font finds its faces afresh; the widget takes it only when it differs
// from what it has.
void renewFont(QWidget *widget)
{
    const QFont font = widget->font();
    QFont fresh = font;
    fresh.setKerning(!font.kerning());
    QFont other = fresh;
    fresh.setKerning(font.kerning());
    widget->setFont(other);
    widget->setFont(fresh);
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    // A font file dropped on the window opens as one named on the command line.
    setAcceptDrops(true);
    m_memory.glyphPoints = glyphLayoutPoints;
    m_memory.sliderPosition = trckbr1->value();
    createComponents();
    orvane::resolveWidgetFonts(this);
    orvane::makeRoomForCaptions(this);
    connectHandlers();
    orvane::pressButtonsWithReturn(this);
    // Qt reads its fonts again when a shown font was replaced on disk or a new
    // one draws characters the shown one lacks: the same family then measures
    // differently. Queued, since the shown family goes back into fontconfig's
    // set only after Qt has announced it.
    connect(
        qApp, &QGuiApplication::fontDatabaseChanged, this,
        [this] {
            const int sampleWidth = lbl7->width();
            for (QWidget *widget :
                 {static_cast<QWidget *>(lbl1), static_cast<QWidget *>(lbl4), static_cast<QWidget *>(lbl5),
                  static_cast<QWidget *>(lbl7), static_cast<QWidget *>(lbl11), static_cast<QWidget *>(lst2)})
                renewFont(widget);
            for (AutoLabel *label : findChildren<AutoLabel *>())
                label->fitToText();
            if (lbl7->width() != sampleWidth)
                pnl1->resize(lbl7->width() + panelMarginAfterText, pnl1->height());
        },
        Qt::QueuedConnection);
    m_fontsPending = orvane::installedFontsArePartial();
    connect(&orvane::ProgramFonts::instance(), &orvane::ProgramFonts::changed, this, &TForm1::programFontsChanged);

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(clientWidth, clientHeight);
    orvane::keepControlsWhole(this);
    new orvane::MaximiseGuard(this);
    (new orvane::WindowFrameTracker(this))->centreOnScreen();
    setAlphaBlendValue(orvane::transparentOpacity);

    FormCreate();
    showSamplesSoon();
    armClock();
}

TForm1::~TForm1()
{
    // A dialog still open is hidden as it goes, after the timers its handlers
    // start: by then the window handles nothing any more.
    for (orvane::ShowHideWatch *watch : findChildren<orvane::ShowHideWatch *>())
        watch->disconnect(this);
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createComponents()
{
    const auto labels = findChildren<AutoLabel *>();
    for (AutoLabel *label : labels)
        label->fitToText();
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (!widget->toolTip().isEmpty() || widget == lst1 || widget == lst2 || widget == trckbr1)
            widget->setToolTipDuration(hintDurationMs);
    }

    setTextColour(lbl16, QColor(0x80, 0x80, 0x80));
    // The sample panel and the glyph are white under every colour scheme, so
    // what is written on them starts black: a dark scheme's light window text
    // would vanish there. Both are set even where the scheme has them already,
    // so that a scheme changed later cannot reach them either. Everything
    // around them keeps the desktop's colours.
    for (QWidget *paper : {static_cast<QWidget *>(pnl1), static_cast<QWidget *>(lbl11)}) {
        QPalette palette = paper->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        paper->setPalette(palette);
        paper->setAutoFillBackground(true);
    }
    // Each text on the panel carries its own ink rather than taking the
    // panel's: with an application style sheet (colour tools add them) Qt
    // hands no palette from parent to child.
    for (AutoLabel *label : pnl1->findChildren<AutoLabel *>()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }
    // The size-all pointer promises a drag, which only the panel itself gives:
    // a press on one of its labels goes to the label.
    for (AutoLabel *label : pnl1->findChildren<AutoLabel *>())
        label->setCursor(Qt::ArrowCursor);
    // The samples show the sample text as its box does, in the text's own direction.
    for (AutoLabel *sample : {lbl7, lbl1, lbl4, lbl5})
        sample->setDirectionFromText(true);
    scrlbx1->followChildren();
    scrlbx2->followChildren();
    scrlbx1->useDesktopColor();
    scrlbx2->useDesktopColor();

    lst1->viewport()->setMouseTracking(true);
    lst1->setItemDelegate(new FixedRowHeight(fontRowHeight, lst1));
    // Four columns filled top to bottom, then left to right; the list scrolls sideways.
    // The viewport of a list on a page not shown yet has no size of its own.
    lst2->setGridSize(QSize(lst2->contentsRect().width() / characterColumns, characterRowHeight));

    // The clock: one shot to the next whole second, armed again on each.
    tmr1 = orvane::createTimer(this, "tmr1", msPerSecond, false);
    tmr1->setSingleShot(true);
    tmr2 = orvane::createTimer(this, "tmr2", fadeTickMs, true);
    tmr3 = orvane::createTimer(this, "tmr3", dimTickMs, false);
    tmr4 = orvane::createTimer(this, "tmr4", fadeTickMs, false);
    tmr5 = orvane::createTimer(this, "tmr5", fadeTickMs, false);
    tmr6 = orvane::createTimer(this, "tmr6", fadeTickMs, false);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    Reset1 = pm1->addAction(QStringLiteral("&Reset"));
    Reset1->setObjectName(QStringLiteral("Reset1"));
    pm1->setDefaultAction(Reset1);
    new MenuRoll(pm1);

    m_disabler = new WindowDisabler(this);

    auto *fades = new orvane::TimerRivalry(this);
    for (QTimer *timer : {tmr2, tmr3, tmr4, tmr5, tmr6})
        fades->add(timer);
}

// The dialogs are made on first use, as the platform's own dialogs are: a file
// dialog watches its folder from the moment it exists, which would keep an
// idle program busy with every change there.
void TForm1::createSaveDialog()
{
    if (dlgSave1)
        return;
    dlgSave1 = new QFileDialog(this);
    dlgSave1->setObjectName(QStringLiteral("dlgSave1"));
    dlgSave1->setOption(QFileDialog::DontUseNativeDialog);
    // Qt's own provider reads files to name their types and waits for good on
    // one that never answers (/proc/kmsg); ours goes by name and kind only.
    dlgSave1->setIconProvider(orvane::SafeIconProvider::shared());
    dlgSave1->setOption(QFileDialog::HideNameFilterDetails);
    dlgSave1->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave1->setFileMode(QFileDialog::AnyFile);
    dlgSave1->setNameFilter(QStringLiteral("Text Document (.txt) (*.txt)"));
    dlgSave1->setDefaultSuffix(QStringLiteral("txt"));
    dlgSave1->setSizeGripEnabled(true);
    dlgSave1->selectFile(QStringLiteral("Fonts"));
    auto *watch = new orvane::ShowHideWatch(dlgSave1);
    connect(watch, &orvane::ShowHideWatch::shown, this, [this] {
        orvane::placeDialogThirdDown(dlgSave1, this);
        dlgSave1Show();
    });
    connect(watch, &orvane::ShowHideWatch::hidden, this, &TForm1::dlgSave1Close);
}

void TForm1::createColourDialogs()
{
    if (dlgColor1)
        return;
    dlgColor1 = new QColorDialog(this);
    dlgColor1->setObjectName(QStringLiteral("dlgColor1"));
    dlgColor1->setOption(QColorDialog::DontUseNativeDialog);
    auto *watch1 = new orvane::ShowHideWatch(dlgColor1);
    connect(watch1, &orvane::ShowHideWatch::shown, this, &TForm1::dlgColor1Show);
    connect(watch1, &orvane::ShowHideWatch::hidden, this, &TForm1::dlgColor1Close);
    dlgColor2 = new QColorDialog(this);
    dlgColor2->setObjectName(QStringLiteral("dlgColor2"));
    dlgColor2->setOption(QColorDialog::DontUseNativeDialog);
    auto *watch2 = new orvane::ShowHideWatch(dlgColor2);
    connect(watch2, &orvane::ShowHideWatch::shown, this, &TForm1::dlgColor2Show);
    connect(watch2, &orvane::ShowHideWatch::hidden, this, &TForm1::dlgColor2Close);
}

void TForm1::connectHandlers()
{
    connect(lst1, &QListWidget::currentRowChanged, this, &TForm1::lst1Click);
    // A single-selection list box keeps its selected entry: a click below the
    // last name or a Ctrl+click on the selected one does not clear it.
    connect(lst1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection &added) {
        const int row = lst1->currentRow();
        // A name selected without becoming the current one (a screen reader's
        // select or toggle does that) is chosen as a click would choose it.
        if (!added.isEmpty() && added.indexes().constLast().row() != row) {
            lst1->setCurrentRow(added.indexes().constLast().row());
            return;
        }
        if (row >= 0 && row < lst1->count() && lst1->selectedItems().isEmpty())
            lst1->item(row)->setSelected(true);
    });
    // Every click is a click, also one on the font already chosen: it shows
    // that font again, whatever the size slider or the edit boxes did since.
    connect(lst1, &ListBox::clickedWithoutChange, this, &TForm1::lst1Click);
    lst1->viewport()->installEventFilter(this);
    connect(btn4, &QPushButton::clicked, this, &TForm1::btn4Click);
    connect(btn3, &QPushButton::clicked, this, &TForm1::btn3Click);
    connect(btn2, &QPushButton::clicked, this, &TForm1::btn2Click);
    connect(btn9, &QPushButton::clicked, this, &TForm1::btn9Click);
    connect(btn5, &QPushButton::clicked, this, &TForm1::btn5Click);
    connect(btn6, &QPushButton::clicked, this, &TForm1::btn6Click);
    btn5->installEventFilter(this);
    btn6->installEventFilter(this);
    grp2->installEventFilter(this);

    connect(scrlbx1, &ScrollBox::clicked, this, &TForm1::scrlbx1Click);
    pnl1->installEventFilter(this);
    // The texts on the panel keep presses to themselves but pass on the
    // right button's click, which opens the panel's menu.
    for (AutoLabel *label : pnl1->findChildren<AutoLabel *>())
        label->installEventFilter(this);
    // The menu key; the mouse opens the menu on the right button's release.
    connect(pnl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pm1->popup(pnl1->mapToGlobal(pos)); });
    connect(Reset1, &QAction::triggered, this, &TForm1::Reset1Click);
    connect(trckbr1, &QSlider::actionTriggered, this, &TForm1::trckbr1Change);
    connect(trckbr1, &QSlider::valueChanged, this, [this](int value) {
        if (value != m_memory.sliderPosition)
            trckbr1Change();
    });
    connect(edt2, &QLineEdit::textChanged, this, &TForm1::edt2Change);
    connect(edt2, &QLineEdit::textChanged, this, &TForm1::showSamplesSoon);
    connect(btn11, &QPushButton::clicked, this, &TForm1::btn11Click);
    connect(btn14, &QPushButton::clicked, this, &TForm1::btn14Click);
    connect(btn15, &QPushButton::clicked, this, &TForm1::btn15Click);

    connect(lst2, &QListWidget::currentRowChanged, this, &TForm1::lst2Click);
    connect(btn7, &QPushButton::clicked, this, &TForm1::btn7Click);
    connect(btn8, &QPushButton::clicked, this, &TForm1::btn8Click);
    connect(btn10, &QPushButton::clicked, this, &TForm1::btn10Click);
    connect(scrlbx2, &ScrollBox::clicked, this, &TForm1::scrlbx2Click);
    lbl11->installEventFilter(this);
    connect(btn12, &QPushButton::clicked, this, &TForm1::btn12Click);
    connect(btn13, &QPushButton::clicked, this, &TForm1::btn13Click);

    connect(btn1, &QPushButton::clicked, this, &TForm1::btn1Click);

    connect(tmr1, &QTimer::timeout, this, [this] {
        tmr1Timer();
        armClock();
    });
    connect(tmr2, &QTimer::timeout, this, &TForm1::tmr2Timer);
    connect(tmr3, &QTimer::timeout, this, &TForm1::tmr3Timer);
    connect(tmr4, &QTimer::timeout, this, &TForm1::tmr4Timer);
    connect(tmr5, &QTimer::timeout, this, &TForm1::tmr5Timer);
    connect(tmr6, &QTimer::timeout, this, &TForm1::tmr6Timer);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == pnl1 || watched == lbl11) {
        const bool panel = watched == pnl1;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            if (type == QEvent::MouseButtonPress) {
                panel ? pnl1MouseDown(pos) : lbl11MouseDown(pos);
            } else if (type == QEvent::MouseMove) {
                panel ? pnl1MouseMove(pos) : lbl11MouseMove(pos);
            } else {
                panel ? pnl1MouseUp() : lbl11MouseUp();
                // The panel's menu comes with the right button's release, as
                // on the platform the program comes from: the press is
                // free to begin a drag.
                if (panel && mouse->button() == Qt::RightButton)
                    pm1->popup(mouse->globalPosition().toPoint());
            }
            return true;
        }
        // Qt asks for the menu as the right button goes down on X11 and Wayland.
        if (panel && type == QEvent::ContextMenu
            && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse)
            return true;
    } else if ((watched == btn5 || watched == btn6) && type == QEvent::Shortcut
               && static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        // Both "&Go" buttons answer Alt+G. Qt would only move the focus between
        // them; the platform presses the first of them in the layout's order
        // that can take it.
        QPushButton *first = btn5->isEnabled() && btn5->isVisible() ? btn5 : btn6;
        if (first->isEnabled() && first->isVisible())
            first->animateClick();
        return true;
    } else if (watched == grp2 && type == QEvent::Shortcut) {
        // The group's accelerator goes to its first control in tab order that
        // can take the focus. Qt would go back to the one focused there last,
        // even on a page that is no longer showing.
        for (QWidget *next = nextInFocusChain(); next != this; next = next->nextInFocusChain()) {
            if (grp2->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisible()
                && next->isEnabled()) {
                next->setFocus(Qt::ShortcutFocusReason);
                break;
            }
        }
        return true;
    } else if (watched->parent() == pnl1 && type == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            pm1->popup(mouse->globalPosition().toPoint());
    } else if (watched == lst1->viewport() && type == QEvent::MouseMove) {
        lst1MouseMove();
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::event(QEvent *event)
{
    // The clock follows a change of the regional settings.
    if (event->type() == QEvent::LocaleChange) {
        m_memory.clockSecond = -1;
        tmr1Timer();
    }
    return QWidget::event(event);
}

void TForm1::FormCreate()
{
    orvane::FontCatalogue &fonts = orvane::screenFonts();
    lst1->addItems(fonts.names());
    markOpenedFonts();
    lbl2->setCaption(QStringLiteral("Total Fonts : ") + QString::number(fonts.count()));

    selectFontRow(0);
    lst1Click();

    pnl1->resize(lbl7->width() + panelMarginAfterResize, pnl1->height());

    {
        const QSignalBlocker blocker(lst2);
        lst2->clear();
        QStringList characters;
        characters.reserve(lastCharacter - firstCharacter + 1);
        for (char16_t code = firstCharacter; code <= lastCharacter; ++code)
            characters.append(QString(QChar(code)));
        lst2->addItems(characters);
        lst2->setCurrentRow(0);
    }
    lst2Click();
}

void TForm1::selectFontRow(int row)
{
    const QSignalBlocker blocker(lst1);
    lst1->setCurrentRow(row);
}

void TForm1::lst1Click()
{
    const int row = lst1->currentRow();
    if (row < 0 || row >= lst1->count())
        return;
    const QString name = lst1->item(row)->text();
    const int position = row + 1;
    // The index and the clock stay in sight whatever the name holds: the name
    // gives way.
    lbl3->setCaption(orvane::lineWithName(QStringLiteral("Selected Font : "), name,
                                          QStringLiteral("  |  Index : ") + QString::number(position) + QLatin1Char('/')
                                              + QString::number(orvane::screenFonts().count()),
                                          lbl3->fontMetrics(), lbl16->x() - statusClockGap - lbl3->x()));

    const QString family = orvane::drawingFamilyFor(name);
    orvane::showFamily(family);
    for (QWidget *widget : {static_cast<QWidget *>(lbl1), static_cast<QWidget *>(lbl4), static_cast<QWidget *>(lbl5),
                            static_cast<QWidget *>(lbl7), static_cast<QWidget *>(lbl11), static_cast<QWidget *>(lst2)})
        setFamily(widget, family);

    // Written text starts at its beginning, as the platform's edit boxes put
    // it: a long name shows its start, not its end.
    edt3->setText(QString::number(position));
    edt3->setCursorPosition(0);
    edt4->setText(name);
    edt4->setCursorPosition(0);
    pnl1->resize(lbl7->width() + panelMarginAfterText, pnl1->height());
    lst2->viewport()->update();
    showSamplesSoon();
}

void TForm1::lst1MouseMove()
{
    const int row = lst1->currentRow();
    if (row < 0 || row >= lst1->count())
        return;
    const QString hint = QStringLiteral("Selected Font : ") + lst1->item(row)->text();
    if (lst1->toolTip() != hint)
        lst1->setToolTip(hint);
}

void TForm1::btn4Click()
{
    const int row = lst1->currentRow();
    selectFontRow(row != 0 ? row - 1 : lst1->count() - 1);
    lst1Click();
}

void TForm1::btn3Click()
{
    const int row = lst1->currentRow();
    selectFontRow(row + 1 == lst1->count() ? 0 : row + 1);
    lst1Click();
}

void TForm1::btn5Click()
{
    const QString text = edt3->text();
    if (text == QLatin1String("0"))
        return;
    const qint64 row = qint64(orvane::strToIntDef(text, 1)) - 1;
    // A position outside the list names no font: leave everything as it is.
    if (row < 0 || row >= lst1->count())
        return;
    selectFontRow(int(row));
    lst1Click();
}

void TForm1::btn6Click()
{
    const QString wanted = edt4->text();
    for (int row = 0; row < lst1->count(); ++row) {
        if (lst1->item(row)->text().compare(wanted, Qt::CaseInsensitive) == 0) {
            selectFontRow(row);
            lst1Click();
            return;
        }
    }
}

void TForm1::btn2Click()
{
    orvane::startIfStopped(tmr6);
    {
        const QSignalBlocker blocker(lst1);
        lst1->clear();
    }
    FormCreate();
    lst1Click();
}

void TForm1::addFontsFound()
{
    const int row = lst1->currentRow();
    refillFontList(row >= 0 && row < lst1->count() ? lst1->item(row)->text() : QString());
}

// The list filled again from the catalogue, with this entry selected (the
// first row where it is not there), and nothing else of Refresh's.
void TForm1::refillFontList(const QString &selected)
{
    orvane::FontCatalogue &fonts = orvane::screenFonts();
    const QStringList names = fonts.names();
    {
        const QSignalBlocker blocker(lst1);
        lst1->clear();
        lst1->addItems(names);
    }
    markOpenedFonts();
    lbl2->setCaption(QStringLiteral("Total Fonts : ") + QString::number(fonts.count()));
    const int found = selected.isEmpty() ? -1 : int(names.indexOf(selected));
    selectFontRow(found >= 0 ? found : 0);
    lst1Click();
}

// The families of files opened for this run are not installed: they are
// shown in italics.
void TForm1::markOpenedFonts()
{
    const QStringList opened = orvane::openedFontFamilies();
    m_listedOpened = opened;
    if (opened.isEmpty())
        return;
    const QSet<QString> names(opened.cbegin(), opened.cend());
    for (int row = 0; row < lst1->count(); ++row) {
        QListWidgetItem *item = lst1->item(row);
        if (names.contains(item->text())) {
            QFont font = lst1->font();
            font.setItalic(true);
            item->setFont(font);
        }
    }
}

// Started before every font folder was read, the window takes the rest of
// the fonts once the rescan has read them. An opened file written again may
// name other families: the list is filled again too, and the entry selected
// stays selected under its new name. Installed fonts changing otherwise wait
// for Refresh.
void TForm1::programFontsChanged()
{
    if (m_fontsPending && !orvane::installedFontsArePartial()) {
        m_fontsPending = false;
        addFontsFound();
        return;
    }
    const QStringList opened = orvane::openedFontFamilies();
    if (opened == m_listedOpened)
        return;
    const int row = lst1->currentRow();
    QString selected = row >= 0 && row < lst1->count() ? lst1->item(row)->text() : QString();
    const qsizetype place = m_listedOpened.indexOf(selected);
    if (place >= 0 && !opened.contains(selected) && !opened.isEmpty())
        selected = opened.value(place, opened.first());
    refillFontList(selected);
}

QStringList TForm1::openFontFiles(const QStringList &files)
{
    QStringList problems;
    QString first;
    for (const QString &file : files) {
        QString why;
        const QStringList families = orvane::openFontFile(file, &why);
        if (families.isEmpty())
            problems.append(QStringLiteral("%1: %2").arg(file, why));
        else if (first.isEmpty())
            first = families.first();
    }
    if (!first.isEmpty()) {
        orvane::screenFonts().invalidate();
        refillFontList(first);
    }
    return problems;
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    const QStringList problems = openFontFiles(files);
    if (problems.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Font Browser"), problems.join(u'\n'), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("openProblems"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    orvane::keepCaptionWhole(&box);
    box.exec();
}

void TForm1::btn9Click()
{
    // Qt's dialog starts a thread for its file list when it is first made,
    // and Qt ends the program when that thread cannot have a descriptor of
    // its own; the save itself needs a few for its files.
    if (!dlgSave1) {
        if (const int error = orvane::descriptorsToSpare(4)) {
            orvane::showDefaultErrorBox(QString::fromLocal8Bit(std::strerror(error)));
            return;
        }
    }
    createSaveDialog();
    dlgSave1->setWindowTitle(QStringLiteral("Save Fonts List..."));
    // A name typed into a cancelled dialog is not offered again.
    dlgSave1->selectFile(m_lastListFile);
    if (dlgSave1->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dlgSave1->selectedFiles();
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    m_lastListFile = path;
    // An exception must not leave a handler (Qt does not define what follows):
    // a refused save is shown here, in the box the application object keeps for
    // what it catches as a last resort. The window goes on while the list is
    // written: a pipe nobody reads must not stop it.
    try {
        orvane::writeFontListAside(path, orvane::screenFonts().names());
    } catch (const std::exception &e) {
        orvane::showDefaultErrorBox(QString::fromUtf8(e.what()));
    }
}

void TForm1::tmr1Timer()
{
    const QString text = edt2->text();
    AutoLabel *const samples[] = {lbl7, lbl1, lbl4, lbl5};
    for (std::size_t i = 0; i < std::size(samples); ++i)
        samples[i]->setCaption(text.isEmpty() ? defaultSampleTexts[i] : orvane::asCaption(text));
    // The clock shows seconds: between two of them there is nothing to format.
    // The second is read from the UTC clock, because asking for the local time
    // makes the C library look at the time zone file again on every tick.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / msPerSecond;
    if (second != m_memory.clockSecond) {
        m_memory.clockSecond = second;
        lbl16->setCaption(orvane::formatLongTime(QTime::currentTime(), QLocale::system()));
    }
}

// The captions follow the sample text on the next turn of the event loop, not
// inside the handler that changed it: the panel's width is taken from the
// sample as it was before the change, and several changes in one turn are
// written once.
void TForm1::showSamplesSoon()
{
    if (m_samplesPending)
        return;
    m_samplesPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_samplesPending = false;
            tmr1Timer();
        },
        Qt::QueuedConnection);
}

// The clock's text changes once a second, so it wakes once a second: just
// after the next whole second of the system clock. A shot that comes early
// finds the second unchanged and is armed again for the rest of it.
void TForm1::armClock()
{
    const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % msPerSecond;
    tmr1->start(int(msPerSecond - intoSecond));
}

void TForm1::trckbr1Change()
{
    const int p = trckbr1->sliderPosition();
    m_memory.sliderPosition = p;
    for (QWidget *label : {static_cast<QWidget *>(lbl1), static_cast<QWidget *>(lbl4), static_cast<QWidget *>(lbl5),
                           static_cast<QWidget *>(lbl7)}) {
        QFont font = label->font();
        font.setPointSize(p);
        label->setFont(font);
    }
    edt1->setText(QString::number(p));
    trckbr1->setToolTip(QString::number(p));
    pnl1->resize(lbl7->width() + panelMarginAfterResize, pnl1->height());
    if (edt1->isVisibleTo(this) && edt1->isEnabled() && isWindowEnabled())
        edt1->setFocus();
}

void TForm1::edt2Change()
{
    pnl1->resize(edt2->text().isEmpty() ? panelLayoutWidth : lbl7->width() + panelMarginAfterText, pnl1->height());
}

void TForm1::setSampleColour(const QColor &colour)
{
    for (QWidget *label : {static_cast<QWidget *>(lbl7), static_cast<QWidget *>(lbl1), static_cast<QWidget *>(lbl4),
                           static_cast<QWidget *>(lbl5)})
        setTextColour(label, colour);
}

void TForm1::btn14Click()
{
    const QColor start = lbl5->palette().color(QPalette::WindowText);
    createColourDialogs();
    dlgColor1->setCurrentColor(start);
    const bool chosen = dlgColor1->exec() == QDialog::Accepted;
    setSampleColour(chosen ? dlgColor1->selectedColor() : start);
}

void TForm1::btn15Click()
{
    const QColor start = pnl1->palette().color(QPalette::Window);
    createColourDialogs();
    dlgColor2->setCurrentColor(start);
    const bool chosen = dlgColor2->exec() == QDialog::Accepted;
    setBackground(pnl1, chosen ? dlgColor2->selectedColor() : start);
}

void TForm1::btn11Click()
{
    orvane::startIfStopped(tmr6);
    edt2->setText(QString());
    scrlbx1Click();
    trckbr1->setValue(sampleLayoutPoints);
    setSampleColour(Qt::black);
    setBackground(pnl1, Qt::white);
    showSamplesSoon();
}

void TForm1::Reset1Click()
{
    btn11Click();
}

// 3,3 of the visible area, wherever the box is scrolled. Each move changes
// the scroll range, which may scroll the box, so the offset is read afresh.
void TForm1::scrlbx1Click()
{
    pnl1->move(pnl1->x(), scrlbx1->scrollOffset().y() + panelHomeOffset);
    pnl1->move(scrlbx1->scrollOffset().x() + panelHomeOffset, pnl1->y());
}

void TForm1::pnl1MouseDown(const QPoint &pos)
{
    panelDragging = true;
    panelAnchorX = pos.x();
    panelAnchorY = pos.y();
}

void TForm1::pnl1MouseMove(const QPoint &pos)
{
    if (!panelDragging)
        return;
    pnl1->move(pnl1->x() + pos.x() - panelAnchorX, pnl1->y());
    pnl1->move(pnl1->x(), pnl1->y() + pos.y() - panelAnchorY);
}

void TForm1::pnl1MouseUp()
{
    panelDragging = false;
}

void TForm1::lst2Click()
{
    const QListWidgetItem *item = lst2->currentItem();
    if (!item)
        return;
    const QString ch = item->text();
    lbl11->setCaption(orvane::asCaption(ch));
    // Screen readers name the glyph by the character it shows.
    lbl11->setAccessibleName(QStringLiteral("Enlarged character ") + ch);
    lst2->setToolTip(QStringLiteral("Keybord Charactor : ") + ch);
}

int TForm1::glyphPointSize() const
{
    return m_memory.glyphPoints;
}

void TForm1::applyGlyphFont()
{
    const QFont font =
        orvane::fontAtGlyphSize(lbl11->font(), m_memory.glyphPoints, logicalDpiY(), QApplication::font().pointSizeF());
    if (font != lbl11->font())
        lbl11->setFont(font);
}

void TForm1::btn7Click()
{
    m_memory.glyphPoints += glyphZoomStep;
    applyGlyphFont();
}

void TForm1::btn8Click()
{
    m_memory.glyphPoints -= glyphZoomStep;
    applyGlyphFont();
}

void TForm1::btn10Click()
{
    m_memory.glyphPoints = glyphLayoutPoints;
    applyGlyphFont();
    scrlbx2Click();
}

void TForm1::scrlbx2Click()
{
    lbl11->move(lbl11->x(), glyphHomeY);
    lbl11->move(glyphHomeX, glyphHomeY);
}

void TForm1::lbl11MouseDown(const QPoint &pos)
{
    glyphDragging = true;
    glyphAnchorX = pos.x();
    glyphAnchorY = pos.y();
}

void TForm1::lbl11MouseMove(const QPoint &pos)
{
    if (!glyphDragging)
        return;
    lbl11->move(lbl11->x() + pos.x() - glyphAnchorX, lbl11->y());
    lbl11->move(lbl11->x(), lbl11->y() + pos.y() - glyphAnchorY);
}

void TForm1::lbl11MouseUp()
{
    glyphDragging = false;
}

void TForm1::btn12Click()
{
    if (nextBackIsWhite) {
        scrlbx2->setColor(Qt::white);
        nextBackIsWhite = false;
    } else {
        scrlbx2->useDesktopColor();
        nextBackIsWhite = true;
    }
}

QString TForm1::keyMessageText() const
{
    const QListWidgetItem *item = lst2->currentItem();
    const QString ch = item ? item->text() : QString();
    return QStringLiteral("Keyboard Key : \" ") + ch + QStringLiteral(" \"");
}

void TForm1::btn13Click()
{
    orvane::startIfStopped(tmr3);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Orvane font Browser"), keyMessageText(), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("keyMessage"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Ownerless, except on Wayland, where only that keeps it above this window.
    orvane::keepAboveOnWayland(&box, [this]() -> QWidget * { return this; });
    orvane::keepCaptionWhole(&box);
    box.exec();
    orvane::startIfStopped(tmr2);
}

bool TForm1::isWindowEnabled() const
{
    return m_disabler->isWindowEnabled();
}

void TForm1::setWindowEnabled(bool enabled)
{
    m_disabler->setWindowEnabled(enabled);
}

void TForm1::setAlphaBlendValue(quint8 value)
{
    m_alphaBlendValue = value;
    orvane::applyWindowOpacity(this, value);
}

// Once the close fade-out runs nothing stops it: otherwise a close request
// made during the start-up fade or a pulse would be silently dropped.
void TForm1::tmr2Timer()
{
    tmr3->stop();
    tmr5->stop();
    tmr6->stop();
    if (m_alphaBlendValue == orvane::opaqueOpacity)
        tmr2->stop();
    else
        setAlphaBlendValue(orvane::opacityUp(m_alphaBlendValue));
}

void TForm1::tmr3Timer()
{
    tmr2->stop();
    if (m_alphaBlendValue == orvane::dimmedOpacity)
        tmr3->stop();
    else
        setAlphaBlendValue(orvane::opacityDown(m_alphaBlendValue));
}

void TForm1::tmr4Timer()
{
    tmr2->stop();
    tmr3->stop();
    tmr5->stop();
    tmr6->stop();
    if (m_alphaBlendValue == orvane::transparentOpacity) {
        tmr4->stop();
        orvane::endProcess(1);
    } else {
        setAlphaBlendValue(orvane::opacityDown(m_alphaBlendValue));
    }
}

void TForm1::tmr5Timer()
{
    tmr6->stop();
    tmr2->stop();
    tmr3->stop();
    if (m_alphaBlendValue == orvane::opaqueOpacity)
        tmr5->stop();
    else
        setAlphaBlendValue(orvane::opacityUp(m_alphaBlendValue));
}

void TForm1::tmr6Timer()
{
    tmr5->stop();
    tmr2->stop();
    tmr3->stop();
    if (m_alphaBlendValue == orvane::dimmedOpacity) {
        orvane::startIfStopped(tmr5);
        tmr6->stop();
    } else {
        setAlphaBlendValue(orvane::opacityDown(m_alphaBlendValue));
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (orvane::sessionEnding()) {
        event->accept();
        return;
    }
    event->ignore();
    FormClose();
}

void TForm1::FormClose()
{
    orvane::startIfStopped(tmr4);
}

void TForm1::dlgSave1Show()
{
    orvane::startIfStopped(tmr3);
}
void TForm1::dlgSave1Close()
{
    orvane::startIfStopped(tmr2);
}
void TForm1::dlgColor1Show()
{
    orvane::startIfStopped(tmr3);
}
void TForm1::dlgColor1Close()
{
    orvane::startIfStopped(tmr2);
}
void TForm1::dlgColor2Show()
{
    orvane::startIfStopped(tmr3);
}
void TForm1::dlgColor2Close()
{
    orvane::startIfStopped(tmr2);
}

void TForm1::btn1Click()
{
    orvane::startIfStopped(tmr3);
    if (aboutwin1)
        aboutwin1->show();
}
