/*
 * Passes loading, saving and checking on to the added controllers. With none added, Validate
 * answers true; an exception from one controller leaves the later ones unvisited.
 */
#include "ui/wizard/UConvertSessionFormMapper.h"

#include "ui/wizard/UDataConvertController.h"

void TConvertSessionFormMapper::LoadSessionOptions()
{
    for (TDataConvertController* c : m_controllers)
        c->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveSessionOptions()
{
    for (TDataConvertController* c : m_controllers)
        c->SaveSessionOptions();
}

bool TConvertSessionFormMapper::Validate()
{
    for (TDataConvertController* c : m_controllers)
        if (!c->Validate())
            return false;
    return true;
}
