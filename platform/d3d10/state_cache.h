// Deduplication of state objects by description: the device keeps weak pointers (no reference),
// and each object removes itself in FinalRelease, so the cache never keeps one alive.
#pragma once

#include <algorithm>
#include <vector>

namespace d3d10 {

template <class State, class Desc>
class StateCache {
public:
    // The live object with an equal description, with one more reference; null when none.
    State* Find(const Desc& desc) const {
        for (State* s : m_states) {
            if (s->SameDesc(desc)) {
                s->AddRef();
                return s;
            }
        }
        return nullptr;
    }
    void Add(State* s) { m_states.push_back(s); }
    void Remove(State* s) { m_states.erase(std::remove(m_states.begin(), m_states.end(), s), m_states.end()); }
    std::size_t Size() const { return m_states.size(); }

private:
    std::vector<State*> m_states;
};

}  // namespace d3d10
