#pragma once
// The provider components of the data-access layer. The layer speaks only PostgreSQL, so a
// provider holds nothing; the logon object creates one by name so that a kind without a
// registered provider is refused at start.
#include "platform/Component.h"

class TUniProvider : public TComponent {
    MORVANE_OBJECT(TUniProvider)
public:
    explicit TUniProvider(TComponent* owner = nullptr) : TComponent(owner) {}
};

class TPostgreSQLUniProvider : public TUniProvider {
    MORVANE_OBJECT(TPostgreSQLUniProvider)
public:
    explicit TPostgreSQLUniProvider(TComponent* owner = nullptr) : TUniProvider(owner) {}
};
