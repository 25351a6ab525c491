/*
 * Edits the user and the connection side of a logon or session trigger with two pairs of radio
 * buttons and a name field. Load() fills them from a trigger and ShowKind() shows the groups its
 * kind needs; hiding a group does not clear it. Each change first brings the name field's enabled
 * state in line and then emits Changed(), so a listener sees a settled form.
 */
#include "tasks/windows/USessionUserFields.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QRadioButton* newRadio(QWidget* parent, const char* name, const QString& text)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

}  // namespace

TSessionUserFields::TSessionUserFields(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSessionUser"));
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RadioButton7 = newRadio(GroupBox1, "RadioButton7", QStringLiteral("Any User"));
    // Checked before the signals are connected, so building the form emits nothing. Radio buttons
    // exclude each other within one parent, so the two group boxes keep the pairs independent.
    RadioButton7->setChecked(true);
    RadioButton8 = newRadio(GroupBox1, "RadioButton8", QStringLiteral("Specific User"));
    edUser = new QLineEdit(GroupBox1);
    edUser->setObjectName(QStringLiteral("edUser"));
    auto* users = new QGridLayout(GroupBox1);
    users->addWidget(RadioButton7, 0, 0);
    users->addWidget(RadioButton8, 1, 0);
    users->addWidget(edUser, 1, 1);
    users->setColumnStretch(1, 1);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    RadioButton9 = newRadio(GroupBox2, "RadioButton9", QStringLiteral("Connection from remote computer"));
    RadioButton9->setChecked(true);
    RadioButton10 = newRadio(GroupBox2, "RadioButton10", QStringLiteral("Connection from local computer"));
    auto* connections = new QVBoxLayout(GroupBox2);
    connections->addWidget(RadioButton9);
    connections->addWidget(RadioButton10);

    // Switching within a pair toggles both buttons, so Changed() comes twice for one click.
    for (QRadioButton* r : {RadioButton7, RadioButton8, RadioButton9, RadioButton10})
        connect(r, &QRadioButton::toggled, this, [this] { updateEnabled(); emit Changed(); });
    connect(edUser, &QLineEdit::textChanged, this, &TSessionUserFields::Changed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    updateEnabled();
}

void TSessionUserFields::ShowKind(TTriggerType type)
{
    GroupBox1->setVisible(HasUserChoice(type));
    GroupBox2->setVisible(HasConnectionChoice(type));
}

void TSessionUserFields::Load(const TTriggerRecord& trigger)
{
    edUser->setText(trigger.userName);
    (trigger.userName.isEmpty() ? RadioButton7 : RadioButton8)->setChecked(true);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment. Otherwise a "remote" left from an earlier trigger would stay and
    // ConnectionType() would give 2 instead of 0.
    if (trigger.connectionType == 0) {  // either: neither button, as stored
        for (QRadioButton* r : {RadioButton9, RadioButton10}) {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
    } else {
        (trigger.connectionType == 1 ? RadioButton10 : RadioButton9)->setChecked(true);
    }
    ShowKind(trigger.type);
    updateEnabled();
    // Emitted in any case, since the widgets signal nothing when the trigger loaded equals what
    // they already show.
    emit Changed();
}

QString TSessionUserFields::UserName() const
{
    // The name field keeps its text while it is off, so the button decides: "ann" typed and then
    // "Any User" chosen gives an empty name.
    return RadioButton8->isChecked() ? edUser->text().trimmed() : QString();
}

bool TSessionUserFields::SpecificUser() const
{
    return RadioButton8->isChecked();
}

unsigned TSessionUserFields::ConnectionType() const
{
    return RadioButton10->isChecked() ? 1u : RadioButton9->isChecked() ? 2u : 0u;
}

void TSessionUserFields::updateEnabled()
{
    edUser->setEnabled(RadioButton8->isChecked());
}
