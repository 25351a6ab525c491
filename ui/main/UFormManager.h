#pragma once
// Whole-window operations over the main window's child windows. Chain:
//   TFormManager           the three operations every manager offers
//   TMDIFormManager        over a TMDIPager (tabs above the client area)
//   TConvertFormManager    + ShowTaskList, ShowLog
//   TDBConvertFormManager  + the SQL windows on the application's database
// The main window creates one TDBConvertFormManager.
class TFormManager {
public:
    virtual ~TFormManager() = default;
    virtual void ActivatePage(int index) = 0;
    virtual int PageCount() const = 0;
    // Asks every child window first, then closes them all, the last first; false when one
    // answer was Cancel or a window refused to close.
    virtual bool CloseAll() = 0;
};
