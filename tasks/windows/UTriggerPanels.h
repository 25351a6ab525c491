#pragma once
// The four panels of a time trigger, one in front at a time, shared by the new-task wizard's
// "Trigger Details" page and the properties form's "Schedule" page:
//
//   pnlOneTimeOnly  dtStartTimeOnce, dtStartDateOnce
//   pnlDaily        dtStartTimeDaily, dtStartDateDaily, rbEveryDay "Every d&ay" or rbEvery
//                   "&Every" seIntervalDaily (1-255, on only with "Every") "days"
//   pnlWeekly       dtStartTimeWeekly, "Every" seWeekInterval (1-52) "weeks", the seven day
//                   boxes chkSunday ... chkSaturday (shown Monday first)
//   pnlMonthly      dtStartTimeMonthly, rbMonthlyDate "&Day" or rbMonthlyDow "T&he"
//                   cbWhichWeek ("First" ... "Last"), the twelve month boxes chkJanuary ...
//                   chkDecember "of the month(s):"
//
// With TDays::One (the wizard) a monthly trigger runs on one day (seMonthDay, 1-31) or one
// week day (cbDaysOfTheWeek); with TDays::Several (the properties form) on the days ticked in
// the check lists seMonthDays ("1" ... "31") and cbDaysOfTheWeeks ("Sunday" ... "Saturday"),
// of which only the one of the form chosen is shown.
// Startup and logon triggers have no panel (an empty one is in front).
//
// The panels hold no trigger of their own: Load() puts a trigger's values into the controls,
// Read() gives what the controls say as a TNewTaskTrigger. Weekly and monthly panels have no
// date: Read() gives them the begin date last loaded (SetMoment: today). Changed() is emitted
// on every change of a control by the user or by code.
#include "tasks/core/UNewTaskRules.h"

#include <QDateTime>
#include <QStackedWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

class TTriggerPanels : public QStackedWidget {
    Q_OBJECT
public:
    enum class TDays { One, Several };

    explicit TTriggerPanels(TDays days, QWidget* parent = nullptr);

    // Every time and date picker to the moment, today as the begin date of weekly and monthly
    // triggers, the controls to their defaults (every day, every week, no day or month).
    void SetMoment(const QDateTime& now);
    // The panel of the kind in front (an empty one for startup and logon).
    void ShowKind(TTriggerType type);
    // The trigger's values into its panel, which comes to the front. With kindFixed the
    // monthly panel keeps its form (by date or by weekday): the other choice is off.
    void Load(const TTriggerRecord& trigger, bool kindFixed);
    // What the panel in front says; a monthly one by date or by weekday as chosen.
    TNewTaskTrigger Read() const;
    // The kind the panel in front stands for (ttMonthlyDow when "T&he" is chosen).
    TTriggerType ShownKind() const;

signals:
    void Changed();

private:
    QWidget* newOnce();
    QWidget* newDaily();
    QWidget* newWeekly();
    QWidget* newMonthly();
    QTimeEdit* newTime(QWidget* panel, const char* name);
    QDateEdit* newDate(QWidget* panel, const char* name);
    QCheckBox* dayBox(int day) const;  // 0 Sunday ... 6 Saturday
    unsigned checkedDays() const;
    unsigned checkedMonths() const;
    unsigned checkedMonthDays() const;
    unsigned checkedWeekdays() const;  // cbDaysOfTheWeek(s)
    void updateEnabled();

    TDays m_days;
    TTriggerType m_kind = ttOnce;
    QDate m_beginDate;
    TTriggerDetails m_details;  // the loaded trigger's: fields a panel does not show stay
    QWidget* m_empty;
    QWidget *pnlOneTimeOnly, *pnlDaily, *pnlWeekly, *pnlMonthly;
    QTimeEdit *dtStartTimeOnce, *dtStartTimeDaily, *dtStartTimeWeekly, *dtStartTimeMonthly;
    QDateEdit *dtStartDateOnce, *dtStartDateDaily;
    QRadioButton *rbEveryDay, *rbEvery, *rbMonthlyDate, *rbMonthlyDow;
    QSpinBox *seIntervalDaily, *seWeekInterval;
    QSpinBox* seMonthDay = nullptr;             // TDays::One
    QComboBox* cbDaysOfTheWeek = nullptr;        // TDays::One
    QListWidget* seMonthDays = nullptr;          // TDays::Several
    QListWidget* cbDaysOfTheWeeks = nullptr;     // TDays::Several
    QStackedWidget* m_monthlyChoice = nullptr;   // TDays::Several: the list of the form chosen
    QComboBox* cbWhichWeek;
    QList<QCheckBox*> m_dayBoxes;    // Sunday first
    QList<QCheckBox*> m_monthBoxes;  // January first
};
