#pragma once
// Common root of the highlighter objects that travel as the sender of a
// notify event: attributes, highlighters and the multi-language highlighter's
// schemes. Listeners tell them apart with dynamic_cast.

class TVePersistent
{
public:
    TVePersistent() = default;
    TVePersistent(const TVePersistent &) = delete;
    TVePersistent &operator=(const TVePersistent &) = delete;
    virtual ~TVePersistent() = default;
};
