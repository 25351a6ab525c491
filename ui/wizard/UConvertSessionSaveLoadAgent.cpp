/*
 * Carries session data between the pages, through the mapper, and the file, through the manager or
 * the session itself.
 */
#include "ui/wizard/UConvertSessionSaveLoadAgent.h"

#include "engine/session/UConvertSession.h"
#include "platform/Exceptions.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UConvertSessionFormMapper.h"
#include "ui/wizard/USessionManager.h"

bool TConvertSessionSaveLoadAgent::CanClose()
{
    try {
        // Copied first, so that AskToSave judges what the pages show now.
        m_mapper.SaveSessionOptions();
        if (!m_manager.AskToSave(*m_session))
            return true;
        if (!m_mapper.Validate())
            return false;
        m_manager.Save(*m_session);
        return true;
    } catch (const Exception& e) {
        Prompter().ShowError(e.message());
        return false;
    }
}

bool TConvertSessionSaveLoadAgent::Save()
{
    // Checked before copying, unlike in CanClose, so a refused page leaves the session as it was.
    if (!m_mapper.Validate())
        return false;
    m_mapper.SaveSessionOptions();
    return m_manager.Save(*m_session);
}

void TConvertSessionSaveLoadAgent::Load(const QString& fileName)
{
    m_session->LoadFromFile(fileName);
    m_mapper.LoadSessionOptions();
}
