/*
 * Keeps one relay pointer per thread; each scope installs its relay and restores the previous one,
 * so scopes nest.
 */
#include "plugin/common/HostCallRelay.h"

namespace quendel {

namespace {

thread_local IHostCallRelay* t_relay = nullptr;

} // namespace

IHostCallRelay* HostCallRelay()
{
    return t_relay;
}

THostCallRelayScope::THostCallRelayScope(IHostCallRelay* relay) : m_previous(t_relay)
{
    t_relay = relay;
}

THostCallRelayScope::~THostCallRelayScope()
{
    t_relay = m_previous;
}

} // namespace quendel
