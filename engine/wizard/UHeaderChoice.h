#pragma once
// Whether the first row of the source sheet holds the column names ("Fieldname in Header" on
// the source page), as the user chose it or as guessed from the sheet's first row. The column
// map is built from the column names this choice gives, so the two change together: whenever
// the tick changes, the map is built anew from the sheet's columns under it.
//
// | event                                         | the tick                                   |
// |-----------------------------------------------|--------------------------------------------|
// | the user ticks or clears the box              | as the user set it; a choice from now on   |
// | a session file is shown                       | as the session says; a choice from now on  |
// | the user names another workbook or sheet      | the guess of that sheet; no choice stands  |
// | the program brings another workbook (the      | the choice when one stands, else the guess |
// | first of another folder, a download)          | (the workbooks of one session share one    |
// |                                               | layout: the user's tick is theirs as well) |
//
// A tick that changed with a workbook the program brought, no choice standing, is said beside
// the box (NoticeFor): the column map, built from the names, was made anew with it.
#include <QString>

class THeaderChoice {
public:
    // The user's tick, or a session's: it stands until the user names another sheet.
    void Choose(bool header)
    {
        m_chosen = true;
        m_header = header;
    }
    // The user named another workbook or sheet: the guess of its first row decides.
    void Forget() { m_chosen = false; }
    bool Chosen() const { return m_chosen; }
    // The tick for a sheet just shown whose first row gave the guess.
    bool HeaderFor(bool guess) const { return m_chosen ? m_header : guess; }
    // What the page says beside the box when the program brought a workbook in place of one it
    // showed with the tick `before`, and shows it with `now`: '' when the tick stayed (also a
    // choice kept); else "Ticked for the new workbook: the column map was made anew." or
    // "Cleared for the new workbook: the column map was made anew.".
    QString NoticeFor(bool before, bool now) const;

private:
    bool m_chosen = false;
    bool m_header = false;
};
