#pragma once
// The main window "Morvane": a multiple-document window of 952 x 666 client pixels, centred
// on the screen, whose client area is the QMdiArea that holds the SQL windows and other
// child windows. This is its shell; the toolbar, menus, actions, the object tree on the left
// and the logon flow are built on it by the main-window work.
//
// Reached through MainForm() while it exists (the start dialog and the destination page call
// its operations). Object names: MainForm, mdiArea.
#include <QMainWindow>

class QMdiArea;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 952;
    static constexpr int ClientHeight = 666;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea() const { return m_mdiArea; }

signals:
    // After the window was shown for the first time.
    void Shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QMdiArea* m_mdiArea;
    bool m_shownOnce = false;
};

// The main window while it exists, else null.
TMainForm* MainForm();
