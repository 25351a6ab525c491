#pragma once
// Components: objects with an owner. An owner frees the components it owns when it is
// freed; a component freed earlier leaves its owner's list first.
#include "platform/Object.h"

#include <vector>

class TComponent : public TObject {
    MORVANE_OBJECT(TComponent)
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;

    TComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return int(m_components.size()); }
    TComponent* Components(int index) const { return m_components.at(size_t(index)); }

    // Takes over (or gives up) the ownership of a component.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    QString Name;

private:
    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
};
