// SPDX-License-Identifier: MIT
#pragma once

// Fonts changing under a running program, as users and installers do it:
// fonts rewritten in place (what cp does over an existing file) and cut
// short, fonts added and removed, a named pipe appearing among them. Runs on
// a thread of its own until stopped. Shared by the churn test and benchmark.

#include "Unit1.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::test {

// Resident memory of this process, from the kernel.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class FontChurn
{
public:
    // Rewrites the fonts already in fontDir and adds copies of them.
    explicit FontChurn(const QString &fontDir, unsigned seed = 1)
        : m_dir(QFile::encodeName(fontDir))
        , m_random(seed)
    {}
    ~FontChurn() { stop(); }

    void start(const QStringList &installedFiles)
    {
        for (const QString &file : installedFiles) {
            QFile source(file);
            if (source.open(QIODevice::ReadOnly))
                m_fonts.append({QFile::encodeName(file), source.readAll()});
        }
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        // Everything whole again, the pipe and the added copies gone.
        for (const Font &font : std::as_const(m_fonts))
            rewrite(font, false);
        for (int i = 0; i < addedSlots; ++i)
            ::unlink(addedPath(i).constData());
        ::unlink(pipePath().constData());
    }

    int actions() const { return m_actions; }

private:
    struct Font
    {
        QByteArray path;
        QByteArray bytes;
    };
    static constexpr int addedSlots = 6;

    QByteArray addedPath(int slot) const { return m_dir + "/churn-added-" + QByteArray::number(slot) + ".ttf"; }
    QByteArray pipePath() const { return m_dir + "/churn-pipe.ttf"; }

    // In place, as cp does: the same file emptied and written again, in
    // pieces, so that a reader meets it short.
    static void rewrite(const Font &font, bool slowly)
    {
        const int fd = ::open(font.path.constData(), O_WRONLY | O_TRUNC | O_CREAT, 0644);
        if (fd < 0)
            return;
        const qsizetype piece = slowly ? 4096 : font.bytes.size();
        for (qsizetype at = 0; at < font.bytes.size(); at += piece) {
            if (::write(fd, font.bytes.constData() + at, size_t(qMin(piece, font.bytes.size() - at))) < 0)
                break;
            if (slowly)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    }

    // Bursts that change the folder alternate with spells that only rewrite
    // fonts in place, which a folder watch does not see: those are when the
    // folder is read again, while its fonts are being cut short.
    void run()
    {
        if (m_fonts.isEmpty())
            return;
        using Clock = std::chrono::steady_clock;
        auto phaseEnd = Clock::now();
        bool burst = false;
        while (m_running) {
            if (Clock::now() >= phaseEnd) {
                burst = !burst;
                phaseEnd = Clock::now() + std::chrono::milliseconds(burst ? 150 : 400 + m_random() % 400);
            }
            std::uniform_int_distribution<int> action(0, burst ? 5 : 2);
            const Font &font = m_fonts.at(qsizetype(m_random() % quint32(m_fonts.size())));
            const int slot = int(m_random() % addedSlots);
            switch (action(m_random)) {
            case 0:
            case 1:
                rewrite(font, true);
                break;
            case 2:
                // Cut short, and left so for a moment.
                if (::truncate(font.path.constData(), 512) == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                rewrite(font, false);
                break;
            case 3:
                rewrite({addedPath(slot), font.bytes}, false);
                break;
            case 4:
                ::unlink(addedPath(slot).constData());
                break;
            case 5:
                if (::mkfifo(pipePath().constData(), 0644) != 0)
                    ::unlink(pipePath().constData());
                break;
            }
            ++m_actions;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QByteArray m_dir;
    QList<Font> m_fonts;
    std::mt19937 m_random;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_actions{0};
    std::thread m_thread;
};

// A user pressing Refresh every fifth time and Next otherwise, every 40 ms,
// and drawing the samples and the enlarged character in a face whose file
// may just be cut short; and the event loop's pulse every 10 ms, as the
// window's own poll: the longest gap between two beats is the longest the
// window stood still.
class ChurningUser
{
public:
    explicit ChurningUser(TForm1 *form)
    {
        m_pulse.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_pulse, &QTimer::timeout, &m_pulse,
                         [this] { m_longestStall = qMax(m_longestStall, m_sinceBeat.restart()); });
        QObject::connect(&m_clicking, &QTimer::timeout, &m_clicking, [this, form] {
            if (++m_clicks % 5 == 0)
                form->btn2->click();
            else
                form->btn3->click();
            form->lbl11->setFont(QFont(form->lbl11->font().family(), 40 + m_clicks % 40));
            form->repaint();
        });
    }

    void start()
    {
        m_sinceBeat.start();
        m_pulse.start(10);
        m_clicking.start(40);
    }
    // The pulse goes on: the window must stay responsive once it is still.
    void stopClicking() { m_clicking.stop(); }
    void stopPulse() { m_pulse.stop(); }

    int clicks() const { return m_clicks; }
    qint64 longestStallMs() const { return m_longestStall; }

private:
    QTimer m_pulse;
    QTimer m_clicking;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestStall = 0;
    int m_clicks = 0;
};

} // namespace orvane::test
