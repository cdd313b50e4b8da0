#pragma once
// Notify events and the chain that fires a list of them in the order they were
// added. A highlighter keeps one chain for its attribute-change listeners; the
// editor control and the multi-language highlighter hook into it.

#include "highlight/VePersistent.h"

#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

// A notify event: a call with a sender, plus the identity (receiver and method)
// by which it is found again for removal. Two events are equal when both their
// receiver and their method are equal, like a method pointer's code and data.
class TNotifyEvent
{
public:
    TNotifyEvent() = default;

    // Binds a method of a receiver.
    template <class C>
    TNotifyEvent(C *receiver, void (C::*method)(TVePersistent *))
        : m_data(receiver), m_call([receiver, method](TVePersistent *sender) { (receiver->*method)(sender); })
    {
        static_assert(sizeof(method) <= sizeof(m_code));
        std::memcpy(m_code.data(), &method, sizeof(method));
    }

    // Binds any callable; `key` and `tag` stand for receiver and method in comparisons.
    TNotifyEvent(const void *key, std::uintptr_t tag, std::function<void(TVePersistent *)> call)
        : m_data(key), m_call(std::move(call))
    {
        std::memcpy(m_code.data(), &tag, sizeof(tag));
    }

    explicit operator bool() const { return bool(m_call); }
    void operator()(TVePersistent *sender) const
    {
        if (m_call)
            m_call(sender);
    }
    bool operator==(const TNotifyEvent &other) const
    {
        return m_data == other.m_data && m_code == other.m_code && bool(m_call) == bool(other.m_call);
    }

private:
    const void *m_data = nullptr;
    std::array<unsigned char, 2 * sizeof(void *)> m_code{};
    std::function<void(TVePersistent *)> m_call;
};

// Raised by Add and Remove when they are given no event.
class EVeMethodChain : public std::runtime_error
{
public:
    explicit EVeMethodChain(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A list of handlers fired in order of addition. When a handler throws,
// OnException (when set) is asked whether the rest still run; without it the
// exception propagates.
class TVeMethodChain
{
public:
    using TExceptionEvent = std::function<void(TVeMethodChain &chain, const std::exception &error, bool &doContinue)>;

    virtual ~TVeMethodChain() = default;

    void Fire();
    int Count() const { return int(m_entries.size()); }

    TExceptionEvent OnException;

protected:
    explicit TVeMethodChain(const char *className) : m_className(className) {}
    void AddEntry(const TNotifyEvent &event);
    void RemoveEntry(const TNotifyEvent &event);
    virtual void DoFire(const TNotifyEvent &event) = 0;
    // True when the remaining entries are to be called; rethrows without OnException.
    virtual bool DoHandleException(const std::exception &error);

private:
    const char *m_className;
    std::vector<TNotifyEvent> m_entries;
};

// The chain of notify events; each is called with the chain's sender.
class TVeNotifyEventChain : public TVeMethodChain
{
public:
    explicit TVeNotifyEventChain(TVePersistent *sender = nullptr)
        : TVeMethodChain("TVeNotifyEventChain"), m_sender(sender)
    {
    }

    // Appends the event even when it is already in the chain.
    void Add(const TNotifyEvent &event) { AddEntry(event); }
    // Removes every entry equal to the event.
    void Remove(const TNotifyEvent &event) { RemoveEntry(event); }

    TVePersistent *Sender() const { return m_sender; }
    void SetSender(TVePersistent *sender) { m_sender = sender; }

protected:
    void DoFire(const TNotifyEvent &event) override { event(m_sender); }

private:
    TVePersistent *m_sender;
};
