#pragma once
// One binding function per control kind, so that every page reacts to the same changes:
//
// | control                  | hook fires on                         | Qt signal                    |
// |--------------------------|---------------------------------------|------------------------------|
// | edit (QLineEdit)         | every change, programmatic too        | textChanged                  |
// | spin (QSpinBox)          | every change, programmatic too        | valueChanged                 |
// | combo (QComboBox)        | the user's choice or typing only      | activated, lineEdit textEdited |
// | check box (QAbstractButton) | every change of the check, in code too | toggled                  |
// | grid (QAbstractItemView) | the editor's commit only, or the user | delegate setModelData,       |
// |                          | toggling a check box cell             | editorEvent                  |
//
// Edits, spins and check boxes therefore also report what a session load writes into them:
// views switch their events off while they fill controls (a flag the hook tests). Combos and
// grids report only what the user did. Every hook runs guarded (UGuarded.h).
#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QSpinBox;

void BindEditChange(QLineEdit* edit, std::function<void()> onChange);
void BindSpinChange(QSpinBox* spin, std::function<void()> onChange);
void BindComboChange(QComboBox* combo, std::function<void()> onChange);
void BindCheckClick(QAbstractButton* check, std::function<void()> onClick);
// row and column of the cell whose editor committed its value into the model. Bind after the
// grid has its model and its column delegates: they keep painting and editing.
void BindGridAfterEdit(QAbstractItemView* grid, std::function<void(int row, int column)> afterEdit);
