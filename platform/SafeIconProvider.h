// SPDX-License-Identifier: MIT
#pragma once

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

namespace orvane {

// Icons and type names for a file dialog, decided from a file's name and its
// kind (folder, link, regular file, anything else) and never from its contents.
//
// Qt's own providers name a file's type by reading its first bytes, on the
// dialog's gatherer thread and, for a path typed into the dialog, on the GUI
// thread, with a lock on the shared MIME database held meanwhile. A regular
// file that never answers a read (/proc/kmsg as root, a file on a hung network
// mount) therefore freezes the whole program, not just the listing.
//
// The icons are the style's, as QFileIconProvider falls back to them, taken once
// here on the GUI thread because icon() is called from the gatherer thread.
class SafeIconProvider : public QFileIconProvider
{
public:
    SafeIconProvider();

    // The one the program's dialogs share. A file dialog's model keeps calling
    // its provider from its own thread until the model is gone, which is after
    // the dialog has said it is destroyed; so this one lives to the program's end.
    static SafeIconProvider *shared();

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    QIcon m_drive;
    QIcon m_folder;
    QIcon m_folderLink;
    QIcon m_home;
    QIcon m_file;
    QIcon m_fileLink;
    QString m_homePath;
    QMimeDatabase m_mimeTypes;
};

} // namespace orvane
