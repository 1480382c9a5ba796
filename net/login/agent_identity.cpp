#include "net/login/agent_identity.h"

#include "platform/text.h"

#include <mutex>

namespace vz::net {
namespace {

std::mutex& identityLock()
{
    static std::mutex lock;
    return lock;
}

AgentIdentity& stored()
{
    static AgentIdentity identity;
    return identity;
}

} // namespace

AgentIdentity agentIdentity()
{
    std::lock_guard lock(identityLock());
    return stored();
}

void setAgentIdentity(const AgentIdentity& identity)
{
    AgentIdentity cut;
    cut.id = cutUtf8ForGbkCapacity(identity.id, kAgentTextCapacity);
    cut.name = cutUtf8ForGbkCapacity(identity.name, kAgentTextCapacity);
    cut.personalName = cutUtf8ForGbkCapacity(identity.personalName, kAgentTextCapacity);
    cut.userType = cutUtf8ForGbkCapacity(identity.userType, kAgentTextCapacity);
    std::lock_guard lock(identityLock());
    stored() = std::move(cut);
}

void clearAgentIdentity()
{
    std::lock_guard lock(identityLock());
    stored() = {};
}

bool agentLoggedIn()
{
    std::lock_guard lock(identityLock());
    return !stored().id.empty();
}

} // namespace vz::net
