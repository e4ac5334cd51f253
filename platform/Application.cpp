// SPDX-License-Identifier: MIT
#include "Application.h"

#include "DialogFocusReturn.h"
#include "MaximiseGuard.h"
#include "PlainText.h"
#include "ProcessEnd.h"
#include "TextFormats.h"
#include "WindowFrame.h"

#include <QMessageBox>
#include <QProxyStyle>
#include <QThreadPool>

#include <exception>

namespace orvane {

namespace {

constexpr int toolTipWakeUpDelayMs = 500;

class HintTimingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return toolTipWakeUpDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("orvane-font-browser"));
    setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    setDesktopFileName(QStringLiteral("io.github.orvane.FontBrowser"));
    // Built from the current style's name so that the look stays whatever the
    // platform (or -style) chose.
    setStyle(new HintTimingStyle(style()->name()));
    installEventFilter(new PlainTextPolicy(this));
    installEventFilter(new DialogFocusReturn(this));
    guardEveryWindow(this);
    // Qt draws large images with the help of its thread pool, and ends the
    // program where a thread it starts cannot have a descriptor of its own (a
    // process at its limit of open files). Threads started while there was
    // room are kept instead of being started again after a while idle.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
}

QString Application::applicationTitle()
{
    return QStringLiteral("Font Browser");
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // The session manager's quit and QApplication::quit() arrive here. Left to Qt, they
    // would send every window a close event, which the main window answers with its
    // fade-out instead of closing; the session's end must be immediate.
    if (receiver == this && event->type() == QEvent::Quit) {
        beginSessionEnd();
        event->accept();
        return true;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showDefaultErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        showDefaultErrorBox(QStringLiteral("Unknown exception"));
    }
    return false;
}

void showDefaultErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, Application::applicationTitle(), withErrorBoxStop(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("defaultErrorBox"));
    // The message may hold a file name the user typed.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    keepCaptionWhole(&box);
    box.exec();
}

} // namespace orvane
