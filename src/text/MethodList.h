#pragma once
// A method bound to an object, comparable by object and member function, and a
// list of them in which a method may appear more than once. Components hook
// handlers into the editor with these and unhook them by naming the same
// method again.

#include "platform/VeAssert.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename Signature>
class TBoundMethod;

template <typename R, typename... Args>
class TBoundMethod<R(Args...)>
{
public:
    TBoundMethod() = default;

    // A member function of an object.
    template <typename C>
    TBoundMethod(C *object, R (C::*method)(Args...))
        : m_data(object), m_call([object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); })
    {
        StoreCode(method);
    }
    template <typename C>
    TBoundMethod(const C *object, R (C::*method)(Args...) const)
        : m_data(object), m_call([object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); })
    {
        StoreCode(method);
    }

    // Any callable, told apart by a key that the caller chooses (usually the
    // object it belongs to) and an optional tag for several handlers of one
    // object. Two methods with equal key and tag are the same method.
    TBoundMethod(const void *key, std::function<R(Args...)> call, const void *tag = nullptr)
        : m_data(key), m_call(std::move(call))
    {
        StoreCode(tag);
    }

    explicit operator bool() const { return bool(m_call); }
    R operator()(Args... args) const { return m_call(std::forward<Args>(args)...); }

    const void *Data() const { return m_data; }

    // Equal in code and data.
    friend bool operator==(const TBoundMethod &a, const TBoundMethod &b)
    {
        return a.m_data == b.m_data && a.m_code == b.m_code;
    }

private:
    template <typename T>
    void StoreCode(const T &code)
    {
        static_assert(sizeof(T) <= sizeof(m_code), "member function pointer too large");
        std::memcpy(m_code.data(), &code, sizeof(T));
    }

    const void *m_data = nullptr;
    std::array<unsigned char, 2 * sizeof(void *)> m_code{};
    std::function<R(Args...)> m_call;
};

// Methods in order of addition. A chain runs over a snapshot of the list, so
// handlers may add or remove entries (their own included) while it runs: an
// entry removed during the run is not called afterwards, one added during the
// run is called from the next run on.
template <typename Signature>
class TMethodList
{
public:
    using Method = TBoundMethod<Signature>;

    class Entry
    {
    public:
        explicit Entry(Method method) : m_method(std::move(method)) {}
        const Method &GetMethod() const { return m_method; }
        bool Removed() const { return m_removed; }

    private:
        friend class TMethodList;
        Method m_method;
        bool m_removed = false;
    };
    using Snapshot = std::vector<std::shared_ptr<const Entry>>;

    // Appends the method, also when it is already present. An empty method is
    // a programming error.
    void Add(Method method)
    {
        VE_ASSERT(bool(method));
        m_entries.push_back(std::make_shared<Entry>(std::move(method)));
    }

    // Removes the newest entry equal to the method; nothing when there is none.
    void Remove(const Method &method)
    {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if ((*it)->m_method == method) {
                (*it)->m_removed = true;
                m_entries.erase(std::next(it).base());
                return;
            }
        }
    }

    int Count() const { return int(m_entries.size()); }
    const Method &Items(int index) const
    {
        VE_ASSERT(index >= 0 && index < Count());
        return m_entries[std::size_t(index)]->m_method;
    }

    Snapshot TakeSnapshot() const { return Snapshot(m_entries.begin(), m_entries.end()); }

private:
    std::vector<std::shared_ptr<Entry>> m_entries;
};
