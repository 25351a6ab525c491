#pragma once
// A child window that may hold work the user would lose (grid changes not posted). Before a
// group of windows closes (logoff, the main window closing) every window is asked first, so
// that one Cancel leaves every window as it was; the windows that agreed are then closed
// without being asked again (TMDIPager::CloseAll). A window that must stop what it runs
// first agrees, and closes by itself a moment later (ClosePending).
#include <QWidget>

class TCloseQuery {
public:
    virtual ~TCloseQuery() = default;
    // Asks the user when needed; true when the window may close now.
    virtual bool QueryClose() = 0;
    // The window agreed to close and closes once what it runs has stopped.
    virtual bool ClosePending() const { return false; }

protected:
    // True while the window is being closed after QueryClose agreed: closeEvent asks nothing.
    bool CloseAgreed() const { return m_closeAgreed; }
    // The window stays after all (what it had to do first failed): a later close asks again.
    void CloseDropped() { m_closeAgreed = false; }

private:
    friend class TMDIPager;
    bool m_closeAgreed = false;
};

// Whether the child window's form closes by itself a moment later.
inline bool ClosesLater(const QWidget* form)
{
    const auto* query = dynamic_cast<const TCloseQuery*>(form);
    return query && query->ClosePending();
}
