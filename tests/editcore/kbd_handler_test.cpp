/*
 * Tests the handler chains that key-down, key-press and mouse-down events run through. Each chain
 * calls its handlers newest first. The key chains stop as soon as a handler clears the key, while
 * mouse-down calls every handler. Hook is a test component that appends its name to a shared log
 * and can consume a key or run a callback. The tests cover duplicate entries, removal by object
 * and method or by owner and tag, changes to a chain while it runs, nested runs, and handlers that
 * throw.
 */
#include "editcore/VeEditKbdHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace kbd_handler_test {

namespace {

// A component that hooks its own members into the chains.
class Hook
{
public:
    // The log is held by reference, so every hook in a test appends to one string, which must
    // outlive the hooks.
    Hook(std::string name, std::string &log) : m_name(std::move(name)), m_log(log) {}

    // Logs first, then consumes by setting the key to 0 when it equals m_consume. onKeyDown runs
    // afterwards so that tests can change the chain in the middle of a run.
    void KeyDown(QObject *, TVirtualKey &key, TShiftState)
    {
        m_log += m_name;
        if (key == m_consume)
            key = 0;
        if (onKeyDown)
            onKeyDown();
    }
    void KeyPress(QObject *, QChar &key)
    {
        m_log += m_name;
        if (key == u'x')
            key = QChar();
    }
    void MouseDown(QObject *, TMouseButton, TShiftState, int, int) { m_log += m_name; }

    // Each handler pairs this object with a member pointer, and removal matches both. The same
    // method of another Hook therefore counts as a different handler.
    TVeKeyDownHandler KeyDownMethod() { return TVeKeyDownHandler(this, &Hook::KeyDown); }
    TVeKeyPressHandler KeyPressMethod() { return TVeKeyPressHandler(this, &Hook::KeyPress); }
    TVeMouseDownHandler MouseDownMethod() { return TVeMouseDownHandler(this, &Hook::MouseDown); }

    TVirtualKey m_consume = 0;
    std::function<void()> onKeyDown;

private:
    std::string m_name;
    std::string &m_log;
};

// Clears the log first, so the returned string holds only this run's call order.
std::string runKeyDown(TVeEditKbdHandler &handler, std::string &log, TVirtualKey key = VK_A)
{
    log.clear();
    handler.ExecuteKeyDown(nullptr, key, 0);
    return log;
}

} // namespace

TEST(KbdHandler, NewestFirstAndAConsumedKeyStopsTheChain)
{
    std::string log;
    Hook a("a", log), b("b", log), c("c", log);
    TVeEditKbdHandler handler;
    handler.AddKeyDownHandler(a.KeyDownMethod());
    handler.AddKeyDownHandler(b.KeyDownMethod());
    handler.AddKeyDownHandler(c.KeyDownMethod());
    // Added as a, b, c, they run as c, b, a.
    EXPECT_EQ(runKeyDown(handler, log), "cba");

    b.m_consume = VK_A;
    TVirtualKey key = VK_A;
    log.clear();
    handler.ExecuteKeyDown(nullptr, key, ssCtrl);
    // b consumes the key, so a is never reached and the caller sees 0.
    EXPECT_EQ(log, "cb");
    EXPECT_EQ(key, 0);

    // A key that is already 0 reaches nobody.
    key = 0;
    log.clear();
    handler.ExecuteKeyDown(nullptr, key, 0);
    EXPECT_EQ(log, "");

    handler.AddKeyPressHandler(a.KeyPressMethod());
    handler.AddKeyPressHandler(b.KeyPressMethod());
    QChar ch = u'x';
    log.clear();
    handler.ExecuteKeyPress(nullptr, ch);
    // b is the newest and consumes 'x', so a never runs.
    EXPECT_EQ(log, "b");
    EXPECT_TRUE(ch.isNull());
    ch = u'y';
    log.clear();
    handler.ExecuteKeyPress(nullptr, ch);
    EXPECT_EQ(log, "ba");
    EXPECT_EQ(ch, u'y');
}

TEST(KbdHandler, MouseDownHandlersAllRun)
{
    std::string log;
    Hook a("a", log), b("b", log);
    TVeEditKbdHandler handler;
    handler.AddMouseDownHandler(a.MouseDownMethod());
    int seenX = 0;
    handler.AddMouseDownHandler(TVeMouseDownHandler(&seenX, [&](QObject *, TMouseButton, TShiftState, int x, int) {
        seenX = x;
        log += "f";
    }));
    handler.AddMouseDownHandler(b.MouseDownMethod());
    handler.ExecuteMouseDown(nullptr, mbLeft, ssLeft, 17, 4);
    // Added as a, the lambda, then b, and all three run newest first. The lambda is keyed by
    // &seenX as its owner.
    EXPECT_EQ(log, "bfa");
    EXPECT_EQ(seenX, 17);
}

TEST(KbdHandler, DuplicatesAndRemoval)
{
    std::string log;
    Hook a("a", log), b("b", log), other("a", log);
    TVeEditKbdHandler handler;
    handler.AddKeyDownHandler(a.KeyDownMethod());
    handler.AddKeyDownHandler(b.KeyDownMethod());
    handler.AddKeyDownHandler(a.KeyDownMethod());
    // The same handler may be added twice, and it then runs twice.
    EXPECT_EQ(runKeyDown(handler, log), "aba");

    // The newest equal entry goes; the same method of another object is another method.
    handler.RemoveKeyDownHandler(other.KeyDownMethod());
    // other logs "a" too but is another object, so nothing is removed.
    EXPECT_EQ(handler.KeyDownHandlerCount(), 3);
    // Removes the newer of the two a entries, which leaves a and b.
    handler.RemoveKeyDownHandler(a.KeyDownMethod());
    EXPECT_EQ(handler.KeyDownHandlerCount(), 2);
    EXPECT_EQ(runKeyDown(handler, log), "ba");
    handler.RemoveKeyDownHandler(a.KeyDownMethod());
    EXPECT_EQ(runKeyDown(handler, log), "b");
    handler.RemoveKeyDownHandler(a.KeyDownMethod()); // not there any more
    EXPECT_EQ(handler.KeyDownHandlerCount(), 1);

    // Callables are told apart by key and tag.
    int owner = 0;
    const char tagX = 'x', tagY = 'y';
    auto f = [&](QObject *, TVirtualKey &, TShiftState) { log += "f"; };
    handler.AddKeyDownHandler(TVeKeyDownHandler(&owner, f, &tagX));
    handler.AddKeyDownHandler(TVeKeyDownHandler(&owner, f, &tagY));
    // Matching uses owner and tag, so the null callable still removes the tagX entry and leaves
    // the tagY one.
    handler.RemoveKeyDownHandler(TVeKeyDownHandler(&owner, nullptr, &tagX));
    EXPECT_EQ(handler.KeyDownHandlerCount(), 2);
    EXPECT_EQ(runKeyDown(handler, log), "fb");

    // An empty handler is refused.
    EXPECT_THROW(handler.AddKeyDownHandler(TVeKeyDownHandler()), EVeAssertion);
}

TEST(KbdHandler, HandlersMayChangeTheChainWhileItRuns)
{
    std::string log;
    Hook a("a", log), b("b", log), c("c", log), d("d", log);
    TVeEditKbdHandler handler;
    handler.AddKeyDownHandler(a.KeyDownMethod());
    handler.AddKeyDownHandler(b.KeyDownMethod());
    handler.AddKeyDownHandler(c.KeyDownMethod());

    // c removes itself and a (not yet run) and adds d: b still runs, a does
    // not, d joins from the next run on.
    c.onKeyDown = [&] {
        handler.RemoveKeyDownHandler(c.KeyDownMethod());
        handler.RemoveKeyDownHandler(a.KeyDownMethod());
        handler.AddKeyDownHandler(d.KeyDownMethod());
    };
    // The first run calls c and then b. It skips a, which was removed mid-run, and not d, which
    // was added mid-run. The second run calls d, then b.
    EXPECT_EQ(runKeyDown(handler, log), "cb");
    EXPECT_EQ(runKeyDown(handler, log), "db");

    // A nested run of the same chain calls nothing.
    d.onKeyDown = [&] {
        TVirtualKey nested = VK_B;
        // The nested call logs nothing, and the outer run goes on to b.
        handler.ExecuteKeyDown(nullptr, nested, 0);
    };
    EXPECT_EQ(runKeyDown(handler, log), "db");

    // A handler that throws leaves the chain ready to run again.
    d.onKeyDown = [] { throw std::runtime_error("boom"); };
    TVirtualKey key = VK_A;
    // The exception passes out of ExecuteKeyDown, and the next run still calls d and b.
    EXPECT_THROW(handler.ExecuteKeyDown(nullptr, key, 0), std::runtime_error);
    d.onKeyDown = nullptr;
    EXPECT_EQ(runKeyDown(handler, log), "db");
}

} // namespace kbd_handler_test
