/*
 * Keeps the owner pointer and the owner's list in step, so that a component stands in at most one
 * list and is deleted once.
 */
#include "platform/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Owned components go first, the last created first.
    while (!m_components.empty()) {
        // The component is unlinked before its deletion; with m_owner still set, its destructor
        // would call back into RemoveComponent on this list.
        TComponent* c = m_components.back();
        m_components.pop_back();
        c->m_owner = nullptr;
        delete c;
    }
    if (m_owner)
        m_owner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component)
{
    // Inserting it again is ignored, since a second entry would mean a second delete.
    if (!component || component->m_owner == this)
        return;
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it == m_components.end())
        return;
    m_components.erase(it);
    component->m_owner = nullptr;
}
