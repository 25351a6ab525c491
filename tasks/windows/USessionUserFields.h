#pragma once
// Whose sessions start a logon or session trigger, and for connect and disconnect from where,
// as the new-task wizard's "Task Name" page and the properties form's "Schedule" page edit it:
// GroupBox1 (RadioButton7 "Any User", RadioButton8 "Specific User" with edUser, on only then),
// shown for the kinds with a user (HasUserChoice); GroupBox2 (RadioButton9 "Connection from
// remote computer", RadioButton10 "Connection from local computer"), shown for connect and
// disconnect (HasConnectionChoice).
//
// The fields hold no trigger of their own: Load() puts a trigger's user and connection into
// them, UserName() and ConnectionType() say what they show. Changed() is emitted on every change
// by the user or by code. Whether the user is known on this computer is asked by the window
// when it keeps the trigger (UnknownUserQuestion, UNewTaskRules.h), not here.
#include "tasks/core/UTaskDefinition.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QRadioButton;

class TSessionUserFields : public QWidget {
    Q_OBJECT
public:
    explicit TSessionUserFields(QWidget* parent = nullptr);

    // The groups of the kind shown (none for a kind without a user).
    void ShowKind(TTriggerType type);
    // The trigger's user ("Any User" when empty) and connection: 1 local, 2 remote, 0 either
    // (neither button chosen, until one is).
    void Load(const TTriggerRecord& trigger);
    // Empty for "Any User"; the name, without blanks at its ends, for "Specific User".
    QString UserName() const;
    // True when "Specific User" is chosen: then UserName() may be empty, which no trigger can be.
    bool SpecificUser() const;
    unsigned ConnectionType() const;
    // The user field, for the focus a question leaves on it.
    QLineEdit* User() const { return edUser; }

signals:
    void Changed();

private:
    void updateEnabled();

    QGroupBox *GroupBox1, *GroupBox2;
    QRadioButton *RadioButton7, *RadioButton8, *RadioButton9, *RadioButton10;
    QLineEdit* edUser;
};
