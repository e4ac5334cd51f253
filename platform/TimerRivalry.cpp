// SPDX-License-Identifier: MIT
#include "TimerRivalry.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace orvane {

struct TimerRivalry::Member
{
    QTimer *timer = nullptr;
    // When it was last started, counted in starts of the whole rivalry.
    quint64 started = 0;
    bool tickedSinceStart = false;
    // Must live as long as the member: destroying the notifier ends the notices.
    QPropertyNotifier activity;
};

TimerRivalry::TimerRivalry(QObject *parent)
    : QObject(parent)
{}

TimerRivalry::~TimerRivalry() = default;

void TimerRivalry::add(QTimer *timer)
{
    auto member = std::make_unique<Member>();
    member->timer = timer;
    Member *const added = member.get();
    // The lambda may keep the pointer: the Member stays in place on the heap when m_members grows.
    member->activity = timer->bindableActive().addNotifier([this, added] { startedOrStopped(*added); });
    m_members.push_back(std::move(member));
    // The notifier tells of later changes only, so a timer already running is counted here.
    startedOrStopped(*added);
    timer->installEventFilter(this);
}

TimerRivalry::Member *TimerRivalry::memberFor(const QObject *timer) const
{
    for (const auto &member : m_members) {
        if (member->timer == timer)
            return member.get();
    }
    return nullptr;
}

void TimerRivalry::startedOrStopped(Member &member)
{
    // The restart in serve() must not count as a start, or the member would become the newest and
    // join the next round again.
    if (m_restarting || !member.timer->isActive())
        return;
    member.started = ++m_starts;
    member.tickedSinceStart = false;
}

bool TimerRivalry::eventFilter(QObject *watched, QEvent *event)
{
    // The event that tick() sends passes through here too and must reach the timer, or it would
    // never time out.
    if (event->type() != QEvent::Timer || watched == m_ticking)
        return QObject::eventFilter(watched, event);
    Member *member = memberFor(watched);
    if (!member || static_cast<QTimerEvent *>(event)->timerId() != member->timer->timerId())
        return QObject::eventFilter(watched, event);
    serve(*member);
    return true;
}

void TimerRivalry::serve(Member &due)
{
    std::vector<Member *> round{&due};
    for (const auto &member : m_members) {
        if (member.get() != &due && member->timer->isActive() && !member->tickedSinceStart)
            round.push_back(member.get());
    }
    // With a running member started as 1 and a newcomer as 2, the newcomer ticks first; if it
    // stops the other, that one is skipped below.
    std::stable_sort(round.begin(), round.end(),
                     [](const Member *a, const Member *b) { return a->started > b->started; });
    for (Member *member : round) {
        if (!member->timer->isActive())
            continue;
        tick(*member);
        if (member != &due && member->timer->isActive()) {
            m_restarting = true;
            member->timer->start();
            m_restarting = false;
        }
    }
}

void TimerRivalry::tick(Member &member)
{
    // Set before the event is sent, so that a restart during the tick can clear it again.
    member.tickedSinceStart = true;
    // A tick may run inside another member's; the outer one is put back afterwards.
    QTimer *const previous = m_ticking;
    m_ticking = member.timer;
    QTimerEvent event(member.timer->timerId());
    QCoreApplication::sendEvent(member.timer, &event);
    m_ticking = previous;
}

} // namespace orvane
