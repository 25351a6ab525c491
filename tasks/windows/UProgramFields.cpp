/*
 * Builds the form rows that edit a task's program, its parameters, working directory and creator,
 * and runs the open dialog behind the browse button. The fields keep their own text, which a
 * window reads and sets through the accessors. A path typed, picked or set by code passes through
 * the same edit, so one signal covers all three.
 */
#include "tasks/windows/UProgramFields.h"

#include "ui/UBrowseButton.h"
#include "ui/UGuarded.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TProgramFields::TProgramFields(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlProgram"));
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtApplicationName = edit("edtApplicationName");
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    connect(browse, &QPushButton::clicked, this, guarded([this] { btnBrowseClick(); }));
    // Connected to textChanged, not textEdited, so a text set by code is announced as well as one
    // typed.
    connect(edtApplicationName, &QLineEdit::textChanged, this, &TProgramFields::ApplicationChanged);
    edtParameters = edit("edtParameters");
    edtWorkDir = edit("edtWorkDir");
    edtCreator = edit("edtCreator");

    auto* application = new QHBoxLayout;
    application->addWidget(edtApplicationName, 1);
    application->addWidget(browse);
    m_form = new QFormLayout(this);
    // No margins of its own, so the rows can line up with the window around them.
    m_form->setContentsMargins(0, 0, 0, 0);
    const auto row = [this](const QString& text, QLineEdit* field, QLayout* fieldLayout = nullptr) {
        auto* label = new QLabel(text, this);
        // Set by hand because addRow() makes a buddy only for a label it creates itself from a
        // string; without it the & shortcuts would not reach the fields.
        label->setBuddy(field);
        if (fieldLayout)
            m_form->addRow(label, fieldLayout);
        else
            m_form->addRow(label, field);
    };
    row(QStringLiteral("&Application:"), edtApplicationName, application);
    row(QStringLiteral("&Parameters:"), edtParameters);
    row(QStringLiteral("&Work Dir:"), edtWorkDir);
    row(QStringLiteral("&Creator:"), edtCreator);
}

void TProgramFields::btnBrowseClick()
{
    const QString picked = AskFileName(TFileDialogKind::Open, edtApplicationName->text(),
                                       QStringLiteral("Shell scripts (*.sh)|*.sh|All Files (*)|*"), QString());
    // An empty name means nothing was chosen, and the program already entered stays.
    if (!picked.isEmpty())
        edtApplicationName->setText(picked);
}
