// SPDX-License-Identifier: MIT
#include "ProgramFonts.h"

#include "FontChangeWatcher.h"
#include "MappedFontGuard.h"
#include "ScreenFonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace orvane {

namespace {

ProgramFonts *current = nullptr;

} // namespace

ProgramFonts::ProgramFonts()
    : m_drawable(m_installed)
    , m_catalogue(fontconfigFamilies)
{
    current = this;
    // Until the drawable fonts are current, fontconfig's default is the
    // installed configuration: left without one, fontconfig would load its
    // own on the first call that names none, reading every font folder here.
    // A set put together from some of the caches has no configuration to
    // offer (making one current would read the rest).
    if (m_installed.isFontconfigsOwn())
        FcConfigSetCurrent(m_installed.config());
    m_drawable.setOpenedFamiliesChanged([this] {
        m_catalogue.invalidate();
        Q_EMIT changed();
    });
}

ProgramFonts::~ProgramFonts()
{
    if (current == this)
        current = nullptr;
}

ProgramFonts &ProgramFonts::instance()
{
    if (!current)
        qFatal("The program's fonts are asked for before startProgramFonts() made them");
    return *current;
}

std::unique_ptr<ProgramFonts> startProgramFonts()
{
    if (current)
        qFatal("startProgramFonts() runs once a process");
    std::unique_ptr<ProgramFonts> fonts(new ProgramFonts);
    // Asks the fonts for what to watch, so only once they are there.
    fonts->m_watcher.reset(new FontChangeWatcher);
    QObject::connect(fonts->m_watcher.get(), &FontChangeWatcher::fontsChanged, fonts.get(), &ProgramFonts::changed);
    if (MappedFontGuard *guard = MappedFontGuard::install())
        QObject::connect(guard, &MappedFontGuard::fontCutShort, fonts.get(), &ProgramFonts::reopenCutShortFonts);
    return fonts;
}

void ProgramFonts::reopenCutShortFonts()
{
    m_drawable.reopenFaces();
    for (QWidget *widget : QApplication::allWidgets()) {
        QEvent fontChange(QEvent::FontChange);
        QCoreApplication::sendEvent(widget, &fontChange);
        widget->update();
    }
}

bool ProgramFonts::takeRescannedFonts(const QByteArray &report)
{
    // The drawable fonts' index points into the installed fonts, which go.
    m_drawable.forgetInstalled();
    return m_installed.takeReport(report);
}

FcConfig *installedFontsConfig()
{
    return ProgramFonts::instance().installed().config();
}

FcFontSet *installedFonts()
{
    return ProgramFonts::instance().installed().fonts();
}

QStringList installedFontDirs()
{
    return ProgramFonts::instance().installed().dirs();
}

QStringList installedConfigFiles()
{
    return ProgramFonts::instance().installed().configFiles();
}

bool installedFontsArePartial()
{
    return ProgramFonts::instance().installed().isPartial();
}

QString fontRescanProgram()
{
    // Only ever relative to our own executable: installed, the helper is in
    // the prefix's libexec folder; in the build tree, beside the executable.
    // Never an absolute path fixed at build time, which may name a folder
    // somebody else can write to once the build tree is gone.
    const QDir own(QCoreApplication::applicationDirPath());
    const QString installed = own.absoluteFilePath(QStringLiteral(ORVANE_FONT_RESCAN_INSTALLED));
    if (QFileInfo(installed).isExecutable())
        return QDir::cleanPath(installed);
    return own.absoluteFilePath(QStringLiteral("orvane-font-rescan"));
}

QStringList fontRescanArguments()
{
    return {QString::number(fontRescanTimeLimitMs / 1000)};
}

bool takeRescannedFonts(const QByteArray &report)
{
    return ProgramFonts::instance().takeRescannedFonts(report);
}

bool reloadInstalledFontsConfig()
{
    QProcess rescan;
    rescan.setProcessChannelMode(QProcess::SeparateChannels);
    rescan.setStandardErrorFile(QProcess::nullDevice());
    rescan.start(fontRescanProgram(), fontRescanArguments(), QIODevice::ReadOnly);
    if (!rescan.waitForFinished(fontRescanTimeLimitMs)) {
        rescan.kill();
        rescan.waitForFinished(1000);
        return false;
    }
    if (rescan.exitStatus() != QProcess::NormalExit || rescan.exitCode() != 0)
        return false;
    return takeRescannedFonts(rescan.readAllStandardOutput());
}

void prepareFontDatabase()
{
    ProgramFonts::instance().drawable().prepare();
}

void refreshDrawableFonts()
{
    ProgramFonts::instance().drawable().refresh();
}

void keepFamiliesDrawable(const QStringList &families)
{
    ProgramFonts::instance().drawable().keep(families);
}

void showFamily(const QString &family)
{
    ProgramFonts::instance().drawable().show(family);
}

void reopenFontFaces()
{
    ProgramFonts::instance().drawable().reopenFaces();
}

QStringList openFontFile(const QString &path, QString *why)
{
    return ProgramFonts::instance().drawable().openFile(path, why);
}

QStringList openedFontFamilies()
{
    return ProgramFonts::instance().drawable().openedFamilies();
}

} // namespace orvane
