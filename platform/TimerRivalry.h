// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPropertyNotifier>

#include <memory>
#include <vector>

class QTimer;

namespace orvane {

// Animations that stop one another on their own ticks are rivals, and which of
// them ticks first decides which one wins. The platform's message timers serve
// the most recently started of several due timers first, so an animation just
// started beats the one already running. Qt serves due timers oldest deadline
// first instead, and with equal intervals a running animation is always due
// before a newcomer: it would stop every newcomer before its first tick.
//
// A rivalry holds back each member's tick and serves it together with every
// member that has been started but has not ticked yet, newest first. A member
// stopped by an earlier tick of the same round is skipped; one served early
// is restarted, so that it is due again with the member it was served with.
class TimerRivalry : public QObject
{
public:
    explicit TimerRivalry(QObject *parent = nullptr);
    ~TimerRivalry() override;

    void add(QTimer *timer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Member;
    Member *memberFor(const QObject *timer) const;
    void startedOrStopped(Member &member);
    void serve(Member &due);
    void tick(Member &member);

    std::vector<std::unique_ptr<Member>> m_members;
    quint64 m_starts = 0;
    QTimer *m_ticking = nullptr;
    bool m_restarting = false;
};

} // namespace orvane
