// SPDX-License-Identifier: MIT
#include "SafeIconProvider.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace orvane {

SafeIconProvider::SafeIconProvider()
    : m_homePath(QDir::home().absolutePath())
{
    // Same options as Qt's provider, so the dialog looks as it did.
    if (QStyle *style = QApplication::style()) {
        m_drive = style->standardIcon(QStyle::SP_DriveHDIcon);
        m_folder = style->standardIcon(QStyle::SP_DirIcon);
        m_folderLink = style->standardIcon(QStyle::SP_DirLinkIcon);
        m_home = style->standardIcon(QStyle::SP_DirHomeIcon);
        m_file = style->standardIcon(QStyle::SP_FileIcon);
        m_fileLink = style->standardIcon(QStyle::SP_FileLinkIcon);
    }
}

SafeIconProvider *SafeIconProvider::shared()
{
    static SafeIconProvider *const provider = new SafeIconProvider;
    return provider;
}

// QFileInfo answers from stat(), which never opens the file. The platform
// theme's file icons are skipped on purpose: a theme may sniff contents too.
QIcon SafeIconProvider::icon(const QFileInfo &info) const
{
    const QString path = info.absoluteFilePath();
    if (path.isEmpty() || info.isRoot())
        return m_drive;
    if (info.isFile())
        return info.isSymLink() ? m_fileLink : m_file;
    if (info.isDir()) {
        if (info.isSymLink())
            return m_folderLink;
        return path == m_homePath ? m_home : m_folder;
    }
    // Devices, pipes, sockets and dangling links: the model shows its plain
    // file icon for an empty one, as it did before.
    return {};
}

// Worded and translated as Qt's own provider words it, so the Type column and
// its translations stay the same for ordinary files.
QString SafeIconProvider::type(const QFileInfo &info) const
{
    if (info.isRoot())
        return QApplication::translate("QAbstractFileIconProvider", "Drive");
    if (info.isFile()) {
        // The bare name: a path would let the database look at the file itself.
        const QMimeType mimeType = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
    }
    if (info.isDir())
        return QApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
    if (info.isSymLink())
        return QApplication::translate("QAbstractFileIconProvider", "Shortcut", "All other platforms");
    return QApplication::translate("QAbstractFileIconProvider", "Unknown");
}

} // namespace orvane
