#pragma once
// What a wizard asks when a session is to be kept or opened, on behalf of the session's view
// configuration: CanClose when the wizard wants to close (true lets it; it may offer to save a
// changed session first), Save for the convert page's Save Session (true when the session's
// file exists afterwards), Load to open a session file into the session and the pages.
#include "platform/Object.h"

#include <QString>

class TSessionSaveLoadAgent : public TObject {
    MORVANE_OBJECT(TSessionSaveLoadAgent)
public:
    virtual bool CanClose() = 0;
    virtual bool Save() = 0;
    virtual void Load(const QString& fileName) = 0;
};
