// SPDX-License-Identifier: MIT
#include "WaylandConfigureNotice.h"

#include "WindowFrame.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace orvane {

namespace {

constexpr char category[] = "qt.qpa.wayland";
// Qt 6.4's words, in the xdg-shell plugin, as a configure arrives and once it
// is applied.
constexpr QLatin1StringView receivedWords("Received xdg_toplevel.configure with");
constexpr QLatin1StringView appliedWords("Applied pending xdg_toplevel configure event");
constexpr QLatin1StringView maximisedWords("WindowMaximized");

QPointer<WaylandConfigureNotice> notice;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
QtMessageHandler previousHandler = nullptr;
// Whether the logging rules themselves ask for the category's debug messages.
std::atomic<bool> rulesWantDebug{false};

void filter(QLoggingCategory *logging)
{
    if (previousFilter)
        previousFilter(logging);
    if (qstrcmp(logging->categoryName(), category) == 0) {
        rulesWantDebug = logging->isDebugEnabled();
        logging->setEnabled(QtDebugMsg, true);
    }
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && context.category && qstrcmp(context.category, category) == 0) {
        WaylandConfigureNotice *listener = notice.data();
        // Qt sends a message logged from here straight to its own output.
        if (listener && QThread::currentThread() == listener->thread()) {
            if (message.startsWith(receivedWords)) {
                if (message.contains(maximisedWords))
                    Q_EMIT listener->maximiseReceived();
            } else if (message.startsWith(appliedWords)) {
                Q_EMIT listener->configureApplied();
            }
        }
        if (!rulesWantDebug)
            return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

WaylandConfigureNotice *WaylandConfigureNotice::start()
{
    if (notice || !QCoreApplication::instance() || !onWayland())
        return notice.data();
    notice = new WaylandConfigureNotice(QCoreApplication::instance());
    previousHandler = qInstallMessageHandler(handle);
    previousFilter = QLoggingCategory::installFilter(filter);
    return notice.data();
}

WaylandConfigureNotice *WaylandConfigureNotice::instance()
{
    return notice.data();
}

} // namespace orvane
