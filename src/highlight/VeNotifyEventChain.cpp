#include "highlight/VeNotifyEventChain.h"

void TVeMethodChain::AddEntry(const TNotifyEvent &event)
{
    if (!event)
        throw EVeMethodChain(QStringLiteral("%1.Entry : the parameter `AEvent' must be specified.")
                                 .arg(QLatin1String(m_className)));
    m_entries.push_back(event);
}

void TVeMethodChain::RemoveEntry(const TNotifyEvent &event)
{
    if (!event)
        throw EVeMethodChain(QStringLiteral("%1.Remove: the parameter `AEvent' must be specified.")
                                 .arg(QLatin1String(m_className)));
    for (auto i = m_entries.size(); i-- > 0;) {
        if (m_entries[i] == event)
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
    }
}

void TVeMethodChain::Fire()
{
    // Index-based so that a handler may add or remove entries while the chain fires.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const TNotifyEvent event = m_entries[i];
        try {
            DoFire(event);
        } catch (const std::exception &error) {
            if (!DoHandleException(error))
                return;
        }
    }
}

bool TVeMethodChain::DoHandleException(const std::exception &error)
{
    // Called inside the catch block of Fire: without a handler the exception goes on.
    if (!OnException)
        throw;
    bool doContinue = true;
    OnException(*this, error, doContinue);
    return doContinue;
}
