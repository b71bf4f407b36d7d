#pragma once

#include "platform/Clock.h"
#include "platform/HotKeys.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace tessera::test {

// The hot-key service with scripted answers. It writes down every call, in a short form:
// "install", "remove", "register 49 6144 id 1", "unregister id 1".
class FakeHotKeys final : public HotKeys {
public:
    using Chord = QPair<quint32, quint32>; // key code, modifiers

    QStringList calls;
    // Receives every call too, and outlives the fake.
    std::shared_ptr<QStringList> mirror;
    // Hears of every call as it happens.
    std::function<void(const QString& call)> observer;
    // Times of the registration calls, when a clock is given.
    QList<double> registrationTimes;
    const Clock* clock = nullptr;

    Status handlerStatus = kNoErr;
    // Chords the service refuses, with the status it answers.
    QMap<Chord, Status> refused;
    // Answer kNoErr without a reference.
    bool withoutReference = false;

    Handler handler;

    Status installEventHandler(Handler made, std::optional<HandlerRef>& ref) override
    {
        note("install");
        if (handlerStatus != kNoErr)
            return handlerStatus;
        handler = std::move(made);
        ref = 7;
        return kNoErr;
    }

    Status removeEventHandler(HandlerRef) override
    {
        note("remove");
        handler = nullptr;
        return kNoErr;
    }

    Status registerEventHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id, std::optional<HotKeyRef>& ref) override
    {
        note(QStringLiteral("register %1 %2 id %3").arg(keyCode).arg(modifiers).arg(id.id));
        if (clock)
            registrationTimes << clock->now();
        if (id.signature != fourCharCode("TSRK"))
            return kParamErr;
        if (const auto found = refused.constFind({keyCode, modifiers}); found != refused.cend())
            return *found;
        if (withoutReference)
            return kNoErr;
        ref = HotKeyRef(id.id) * 100 + m_made++;
        m_ids[*ref] = id.id;
        return kNoErr;
    }

    Status unregisterEventHotKey(HotKeyRef ref) override
    {
        note(QStringLiteral("unregister id %1").arg(m_ids.take(ref)));
        return kNoErr;
    }

    // Registrations held now, by hot-key id.
    QList<quint32> registeredIDs() const
    {
        QList<quint32> ids = m_ids.values();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QStringList takeCalls() { return std::exchange(calls, {}); }

private:
    void note(const QString& call)
    {
        calls << call;
        if (mirror)
            *mirror << call;
        if (observer)
            observer(call);
    }

    QMap<HotKeyRef, quint32> m_ids;
    HotKeyRef m_made = 0;
};

}
