#include "core/abi/call_registry.h"

#include <mutex>
#include <stdexcept>
#include <vector>

namespace vellumora::core {

namespace {
std::vector<CallRegistry::FamilyFn>& families()
{
    static std::vector<CallRegistry::FamilyFn> list;
    return list;
}
} // namespace

bool CallRegistry::addFamily(FamilyFn family)
{
    families().push_back(family);
    return true;
}

CallRegistry& CallRegistry::instance()
{
    static CallRegistry* registry = [] {
        auto* r = new CallRegistry();
        for (auto family : families())
            family(*r);
        return r;
    }();
    return *registry;
}

void CallRegistry::set(std::int32_t functionId, Handler handler)
{
    if (functionId < 0 || functionId >= static_cast<std::int32_t>(handlers_.size()))
        throw std::out_of_range("bridge function id out of range: " + std::to_string(functionId));
    handlers_[static_cast<std::size_t>(functionId)] = std::move(handler);
}

const CallRegistry::Handler* CallRegistry::find(std::int32_t functionId) const
{
    if (functionId < 0 || functionId >= static_cast<std::int32_t>(handlers_.size()))
        return nullptr;
    const auto& h = handlers_[static_cast<std::size_t>(functionId)];
    return h ? &h : nullptr;
}

} // namespace vellumora::core
