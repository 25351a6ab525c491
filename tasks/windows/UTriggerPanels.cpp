/*
 * Edits a trigger's schedule in a stack of panels: an empty one and one each for one-time, daily,
 * weekly and monthly starts. SetMoment() and Load() fill the widgets, ShowKind() picks the panel,
 * and Read() turns the widgets back into a trigger. Days and months travel as bit sets, bit 0
 * being Sunday, January or the 1st. What the panel shown has no field for is kept in m_beginDate
 * and m_details, and Read() hands it back from there. Both monthly kinds share one panel, whose
 * radio buttons tell them apart.
 */
#include "tasks/windows/UTriggerPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The position is the bit number in daysOfWeek and the index in m_dayBoxes and the weekday lists,
// so Sunday must stay first: Wednesday is index 3, bit value 8.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// The position is the bit number in months: March is index 2, bit value 4.
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// QLabel acts on the & shortcut in its text only when it has a buddy, so a label with a shortcut
// must be given its field.
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// The value is set here, before the caller connects valueChanged, so making a spin box emits no
// Changed().
QSpinBox* newSpin(QWidget* parent, const char* name, int low, int high)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(low, high);
    spin->setValue(low);
    return spin;
}

// A check list of short items in a grid of columns, like a calendar's.
QListWidget* newCheckList(QWidget* parent, const char* name, const QStringList& items, int columns)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    // Left to right with wrapping fills one row after the other: the month days read 1 to 8, then
    // 9 to 16.
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int widest = 0;
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, list);
        // Without Qt::ItemIsSelectable the check mark is the only state the user can change, and
        // the only one checkedBits() reads.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
        widest = qMax(widest, list->fontMetrics().horizontalAdvance(text));
    }
    // All cells take the width of the widest text, so the columns line up; the 30 pixels more
    // leave room for the check box.
    const QSize cell(widest + 30, list->fontMetrics().height() + 6);
    list->setGridSize(cell);
    // Rounds up: 31 days in 8 columns give (31 + 7) / 8 = 4 rows, 7 weekdays in 4 columns give (7
    // + 3) / 4 = 2. The scroll bars are off, so the fixed size must hold all the rows.
    const int rows = int((items.size() + columns - 1) / columns);
    list->setFixedSize(columns * cell.width() + 4, rows * cell.height() + 4);
    return list;
}

// Item i gives bit i: the 1st and the 15th checked give 1 + 16384 = 16385. A null list gives 0.
// The bits limit a list to 32 items; the longest here has 31.
unsigned checkedBits(const QListWidget* list)
{
    unsigned bits = 0;
    for (int i = 0; list && i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            bits |= 1u << i;
    }
    return bits;
}

// Writes every item, so marks left from an earlier trigger go too. Each item that changes emits
// itemChanged, and so Changed(), while later items still hold their old state.
void setCheckedBits(QListWidget* list, unsigned bits)
{
    for (int i = 0; list && i < list->count(); ++i)
        list->item(i)->setCheckState(bits & (1u << i) ? Qt::Checked : Qt::Unchecked);
}

// The lowest set bit's position; 0 for none.
int lowestBit(unsigned bits)
{
    // For 20 (binary 10100) the result is 2. An empty set gives 0 just as bit 0 alone does, so a
    // caller that must tell them apart has to test for zero itself.
    for (int i = 0; i < 32; ++i) {
        if (bits & (1u << i))
            return i;
    }
    return 0;
}

}  // namespace

TTriggerPanels::TTriggerPanels(TDays days, QWidget* parent) : QStackedWidget(parent), m_days(days)
{
    setObjectName(QStringLiteral("pnlTriggerPanels"));
    m_empty = new QWidget(this);
    addWidget(m_empty);
    addWidget(pnlOneTimeOnly = newOnce());
    addWidget(pnlDaily = newDaily());
    addWidget(pnlWeekly = newWeekly());
    addWidget(pnlMonthly = newMonthly());
    // Comes after all the panels are made, because it writes to the widgets of each of them.
    SetMoment(QDateTime::currentDateTime());
    setCurrentWidget(m_empty);
}

QTimeEdit* TTriggerPanels::newTime(QWidget* panel, const char* name)
{
    auto* edit = new QTimeEdit(panel);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Connected before a time is set, so SetMoment() and Load() also emit Changed() when they
    // change it.
    connect(edit, &QTimeEdit::timeChanged, this, &TTriggerPanels::Changed);
    return edit;
}

QDateEdit* TTriggerPanels::newDate(QWidget* panel, const char* name)
{
    auto* edit = new QDateEdit(panel);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    connect(edit, &QDateEdit::dateChanged, this, &TTriggerPanels::Changed);
    return edit;
}

QWidget* TTriggerPanels::newOnce()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlOneTimeOnly"));
    dtStartTimeOnce = newTime(panel, "dtStartTimeOnce");
    dtStartDateOnce = newDate(panel, "dtStartDateOnce");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(label(panel, QStringLiteral("Start &time:"), dtStartTimeOnce), 0, 0);
    grid->addWidget(dtStartTimeOnce, 0, 1);
    grid->addWidget(label(panel, QStringLiteral("Start &date:"), dtStartDateOnce), 1, 0);
    grid->addWidget(dtStartDateOnce, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return panel;
}

QWidget* TTriggerPanels::newDaily()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlDaily"));
    dtStartTimeDaily = newTime(panel, "dtStartTimeDaily");
    dtStartDateDaily = newDate(panel, "dtStartDateDaily");
    rbEveryDay = new QRadioButton(QStringLiteral("Every d&ay"), panel);
    rbEveryDay->setObjectName(QStringLiteral("rbEveryDay"));
    // Checked before the connections below are made: their slot runs updateEnabled(), which reads
    // the monthly radio buttons, and newMonthly() has not made those yet.
    rbEveryDay->setChecked(true);
    rbEvery = new QRadioButton(QStringLiteral("&Every"), panel);
    rbEvery->setObjectName(QStringLiteral("rbEvery"));
    seIntervalDaily = newSpin(panel, "seIntervalDaily", 1, 255);
    for (QRadioButton* r : {rbEveryDay, rbEvery})
        connect(r, &QRadioButton::toggled, this, [this] { updateEnabled(); emit Changed(); });
    connect(seIntervalDaily, &QSpinBox::valueChanged, this, &TTriggerPanels::Changed);

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(label(panel, QStringLiteral("Start &time:"), dtStartTimeDaily), 0, 0);
    grid->addWidget(dtStartTimeDaily, 0, 1);
    grid->addWidget(label(panel, QStringLiteral("Start &date:"), dtStartDateDaily), 1, 0);
    grid->addWidget(dtStartDateDaily, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Perform this task:"), panel), 2, 0);
    grid->addWidget(rbEveryDay, 2, 1);
    auto* every = new QHBoxLayout;
    every->addWidget(rbEvery);
    every->addWidget(seIntervalDaily);
    every->addWidget(new QLabel(QStringLiteral("days"), panel));
    every->addStretch();
    grid->addLayout(every, 3, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    return panel;
}

QWidget* TTriggerPanels::newWeekly()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlWeekly"));
    dtStartTimeWeekly = newTime(panel, "dtStartTimeWeekly");
    seWeekInterval = newSpin(panel, "seWeekInterval", 1, 52);
    connect(seWeekInterval, &QSpinBox::valueChanged, this, &TTriggerPanels::Changed);
    // The boxes are stored Sunday first to match the bits of daysOfWeek; only their places in the
    // grid below differ.
    for (int d = 0; d < 7; ++d) {
        auto* box = new QCheckBox(QLatin1String(kDayNames[d]), panel);
        box->setObjectName(QStringLiteral("chk") + QLatin1String(kDayNames[d]));
        connect(box, &QCheckBox::toggled, this, &TTriggerPanels::Changed);
        m_dayBoxes << box;
    }

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(label(panel, QStringLiteral("Start &time:"), dtStartTimeWeekly), 0, 0);
    grid->addWidget(dtStartTimeWeekly, 0, 1);
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel(QStringLiteral("Every"), panel));
    every->addWidget(seWeekInterval);
    every->addWidget(new QLabel(QStringLiteral("weeks"), panel));
    every->addStretch();
    grid->addLayout(every, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Select the week day below:"), panel), 2, 0, 1, 3);
    auto* days = new QGridLayout;
    QWidget* previous = seWeekInterval;
    for (int i = 0; i < 7; ++i) {  // Monday first, Sunday last, and Tab goes the same way
        // Turns a place into a weekday: i = 0 gives 1, Monday, and i = 6 gives 0, Sunday. With
        // four to a row, Friday (i = 4) starts the second row.
        QCheckBox* box = m_dayBoxes[(i + 1) % 7];
        days->addWidget(box, i / 4, i % 4);
        setTabOrder(previous, box);
        previous = box;
    }
    grid->addLayout(days, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    return panel;
}

QWidget* TTriggerPanels::newMonthly()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlMonthly"));
    dtStartTimeMonthly = newTime(panel, "dtStartTimeMonthly");
    rbMonthlyDate = new QRadioButton(QStringLiteral("&Day"), panel);
    rbMonthlyDate->setObjectName(QStringLiteral("rbMonthlyDate"));
    rbMonthlyDate->setChecked(true);
    rbMonthlyDow = new QRadioButton(QStringLiteral("T&he"), panel);
    rbMonthlyDow->setObjectName(QStringLiteral("rbMonthlyDow"));
    for (QRadioButton* r : {rbMonthlyDate, rbMonthlyDow})
        connect(r, &QRadioButton::toggled, this, [this] { updateEnabled(); emit Changed(); });
    cbWhichWeek = new QComboBox(panel);
    cbWhichWeek->setObjectName(QStringLiteral("cbWhichWeek"));
    cbWhichWeek->addItems({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                           QStringLiteral("Forth"), QStringLiteral("Last")});
    connect(cbWhichWeek, &QComboBox::currentIndexChanged, this, &TTriggerPanels::Changed);
    QStringList dayNames;
    for (const char* d : kDayNames)
        dayNames << QLatin1String(d);

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(label(panel, QStringLiteral("Start &time:"), dtStartTimeMonthly), 0, 0);
    grid->addWidget(dtStartTimeMonthly, 0, 1);
    // Either the spin box and the drop-down list are made or the two check lists. The pair not
    // made must stay null, as the other methods tell the two modes apart by testing these
    // pointers.
    if (m_days == TDays::One) {
        seMonthDay = newSpin(panel, "seMonthDay", 1, 31);
        connect(seMonthDay, &QSpinBox::valueChanged, this, &TTriggerPanels::Changed);
        cbDaysOfTheWeek = new QComboBox(panel);
        cbDaysOfTheWeek->setObjectName(QStringLiteral("cbDaysOfTheWeek"));
        cbDaysOfTheWeek->addItems(dayNames);
        connect(cbDaysOfTheWeek, &QComboBox::currentIndexChanged, this, &TTriggerPanels::Changed);
        auto* date = new QHBoxLayout;
        date->addWidget(rbMonthlyDate);
        date->addWidget(seMonthDay);
        date->addStretch();
        grid->addLayout(date, 1, 0, 1, 3);
        auto* dow = new QHBoxLayout;
        dow->addWidget(rbMonthlyDow);
        dow->addWidget(cbWhichWeek);
        dow->addWidget(cbDaysOfTheWeek);
        dow->addStretch();
        grid->addLayout(dow, 2, 0, 1, 3);
    } else {
        // One of the two lists at a time, in one place: the one of the form chosen.
        QStringList numbers;
        for (int d = 1; d <= 31; ++d)
            numbers << QString::number(d);
        m_monthlyChoice = new QStackedWidget(panel);
        seMonthDays = newCheckList(m_monthlyChoice, "seMonthDays", numbers, 8);
        auto* byWeekday = new QWidget(m_monthlyChoice);
        cbDaysOfTheWeeks = newCheckList(byWeekday, "cbDaysOfTheWeeks", dayNames, 4);
        auto* weekday = new QVBoxLayout(byWeekday);
        weekday->setContentsMargins(0, 0, 0, 0);
        // Adding it to this layout moves it from the panel to the weekday page, so it is hidden
        // and shown together with the weekday list.
        weekday->addWidget(cbWhichWeek, 0, Qt::AlignLeft);
        weekday->addWidget(cbDaysOfTheWeeks);
        weekday->addStretch();
        // The order matters: updateEnabled() picks page 0 for days by number and page 1 for
        // weekdays.
        m_monthlyChoice->addWidget(seMonthDays);
        m_monthlyChoice->addWidget(byWeekday);
        // Both pages get the height of the taller one, so the months below do not move when the
        // choice switches.
        m_monthlyChoice->setFixedHeight(qMax(seMonthDays->height(), byWeekday->sizeHint().height()));
        for (QListWidget* list : {seMonthDays, cbDaysOfTheWeeks})
            connect(list, &QListWidget::itemChanged, this, &TTriggerPanels::Changed);
        auto* radios = new QHBoxLayout;
        radios->addWidget(rbMonthlyDate);
        radios->addWidget(rbMonthlyDow);
        radios->addStretch();
        grid->addLayout(radios, 1, 0, 1, 3);
        grid->addWidget(m_monthlyChoice, 2, 0, 1, 3, Qt::AlignLeft);
    }
    auto* months = new QGroupBox(QStringLiteral("of the month(s):"), panel);
    months->setObjectName(QStringLiteral("gbMonths"));
    auto* monthGrid = new QGridLayout(months);
    monthGrid->setVerticalSpacing(2);
    // Six months to a row: August, m = 7, goes to row 1, column 1. The index in m_monthBoxes is
    // also the month's bit.
    for (int m = 0; m < 12; ++m) {
        auto* box = new QCheckBox(QString::fromLatin1(kMonthNames[m]).left(3), months);
        box->setObjectName(QStringLiteral("chk") + QLatin1String(kMonthNames[m]));
        box->setToolTip(QLatin1String(kMonthNames[m]));
        connect(box, &QCheckBox::toggled, this, &TTriggerPanels::Changed);
        monthGrid->addWidget(box, m / 6, m % 6);
        m_monthBoxes << box;
    }
    grid->addWidget(months, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    return panel;
}

// Puts the fields of all panels back to the start for a new trigger and drops the details Load()
// kept. The panel shown and m_kind stay as they are. Changed() can come several times on the way,
// once for each widget that changes.
void TTriggerPanels::SetMoment(const QDateTime& now)
{
    // Seconds are dropped, because the fields show only hours and minutes: 14:37:52 becomes
    // 14:37:00. Otherwise Read() would return seconds the user cannot see.
    for (QTimeEdit* t : {dtStartTimeOnce, dtStartTimeDaily, dtStartTimeWeekly, dtStartTimeMonthly})
        t->setTime(QTime(now.time().hour(), now.time().minute()));
    for (QDateEdit* d : {dtStartDateOnce, dtStartDateDaily})
        d->setDate(now.date());
    m_beginDate = now.date();
    m_details = TTriggerDetails{};
    rbEveryDay->setChecked(true);
    seIntervalDaily->setValue(1);
    seWeekInterval->setValue(1);
    for (QCheckBox* b : m_dayBoxes + m_monthBoxes)
        b->setChecked(false);
    rbMonthlyDate->setChecked(true);
    // Load() may have switched one of the two off for a fixed kind.
    rbMonthlyDate->setEnabled(true);
    rbMonthlyDow->setEnabled(true);
    cbWhichWeek->setCurrentIndex(0);
    if (seMonthDay) {
        seMonthDay->setValue(now.date().day());
        // Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0 and leaves the
        // others, which gives the index in kDayNames.
        cbDaysOfTheWeek->setCurrentIndex(now.date().dayOfWeek() % 7);
    } else {
        setCheckedBits(seMonthDays, 0);
        setCheckedBits(cbDaysOfTheWeeks, 0);
    }
    // Needed although the radio buttons call it too: setting a button that is already checked
    // emits no signal.
    updateEnabled();
}

// A kind without a panel here gets the empty one. For a monthly kind the radio buttons are not
// touched, so ShownKind() goes by the button checked, even if the other monthly kind was passed.
void TTriggerPanels::ShowKind(TTriggerType type)
{
    m_kind = type;
    switch (type) {
    case ttOnce:
        setCurrentWidget(pnlOneTimeOnly);
        break;
    case ttDaily:
        setCurrentWidget(pnlDaily);
        break;
    case ttWeekly:
        setCurrentWidget(pnlWeekly);
        break;
    case ttMonthlyDate:
    case ttMonthlyDow:
        setCurrentWidget(pnlMonthly);
        break;
    default:
        setCurrentWidget(m_empty);
        break;
    }
    emit Changed();
}

// Writes only the fields of the trigger's own kind; the other panels keep what they showed.
// kindFixed matters for the monthly kinds alone, the only ones the user can switch between inside
// a panel.
void TTriggerPanels::Load(const TTriggerRecord& trigger, bool kindFixed)
{
    const QTime start(trigger.startHour, trigger.startMinute);
    m_beginDate = trigger.beginDate;
    // Keeps all the details, also those the kind's panel does not show, as Read() starts from
    // them: a weekly trigger that carries daysInterval 3 gives 3 back.
    m_details = TTriggerDetails{trigger.daysInterval, trigger.weeksInterval, trigger.daysOfWeek,
                                trigger.daysOfMonth,  trigger.months,        trigger.whichWeek};
    switch (trigger.type) {
    case ttOnce:
        dtStartTimeOnce->setTime(start);
        dtStartDateOnce->setDate(trigger.beginDate);
        break;
    case ttDaily:
        dtStartTimeDaily->setTime(start);
        dtStartDateDaily->setDate(trigger.beginDate);
        (trigger.daysInterval <= 1 ? rbEveryDay : rbEvery)->setChecked(true);
        // An interval of 0 or 1 checks "Every day" and shows 1 here; 3 checks "Every" and shows 3.
        // The lower bound of 1 is that of the spin box.
        seIntervalDaily->setValue(int(qMax(1u, trigger.daysInterval)));
        break;
    case ttWeekly:
        dtStartTimeWeekly->setTime(start);
        seWeekInterval->setValue(int(qMax(1u, trigger.weeksInterval)));
        // Each box is written, checked or not: daysOfWeek 34 (2 + 32) checks Monday and Friday and
        // clears the rest.
        for (int d = 0; d < 7; ++d)
            m_dayBoxes[d]->setChecked(trigger.daysOfWeek & (1u << d));
        break;
    case ttMonthlyDate:
    case ttMonthlyDow: {
        const bool byDate = trigger.type == ttMonthlyDate;
        dtStartTimeMonthly->setTime(start);
        (byDate ? rbMonthlyDate : rbMonthlyDow)->setChecked(true);
        // With kindFixed only the button of the loaded kind stays on, so a trigger by date cannot
        // become one by weekday. Both buttons are set at each monthly load, which undoes an
        // earlier fixed one.
        rbMonthlyDate->setEnabled(!kindFixed || byDate);
        rbMonthlyDow->setEnabled(!kindFixed || !byDate);
        for (int m = 0; m < 12; ++m)
            m_monthBoxes[m]->setChecked(trigger.months & (1u << m));
        // whichWeek counts from 1 and the list from 0, so 5 picks "Last". A value outside the list
        // is pulled to its nearer end: 0 gives -1 and then "First".
        cbWhichWeek->setCurrentIndex(qBound(0, trigger.whichWeek - 1, 4));
        if (seMonthDay) {
            // The spin box holds one day, so the lowest bit is shown: 16384 (bit 14) shows 15. An
            // empty set shows 1.
            seMonthDay->setValue(lowestBit(trigger.daysOfMonth) + 1);
            cbDaysOfTheWeek->setCurrentIndex(lowestBit(trigger.daysOfWeek));
        } else {
            setCheckedBits(seMonthDays, trigger.daysOfMonth);
            setCheckedBits(cbDaysOfTheWeeks, trigger.daysOfWeek);
        }
        break;
    }
    default:
        break;
    }
    updateEnabled();
    // Comes last because it emits Changed() in any case: a listener that calls Read() then finds
    // all the fields loaded.
    ShowKind(trigger.type);
}

// For the monthly panel the answer follows the radio button, not the kind last shown: after
// ShowKind(ttMonthlyDate) and a click on "The" it is ttMonthlyDow.
TTriggerType TTriggerPanels::ShownKind() const
{
    if (m_kind == ttMonthlyDate || m_kind == ttMonthlyDow)
        return rbMonthlyDow->isChecked() ? ttMonthlyDow : ttMonthlyDate;
    return m_kind;
}

QCheckBox* TTriggerPanels::dayBox(int day) const
{
    // value() gives null for an index outside the list, where operator[] must not be used.
    return m_dayBoxes.value(day);
}

// Tuesday and Saturday give 4 + 64 = 68; no box checked gives 0.
unsigned TTriggerPanels::checkedDays() const
{
    unsigned bits = 0;
    for (int d = 0; d < 7; ++d) {
        if (dayBox(d)->isChecked())
            bits |= 1u << d;
    }
    return bits;
}

// January and December give 1 + 2048 = 2049; no box checked gives 0.
unsigned TTriggerPanels::checkedMonths() const
{
    unsigned bits = 0;
    for (int m = 0; m < 12; ++m) {
        if (m_monthBoxes[m]->isChecked())
            bits |= 1u << m;
    }
    return bits;
}

unsigned TTriggerPanels::checkedMonthDays() const
{
    return seMonthDay ? DayOfMonthBit(seMonthDay->value()) : checkedBits(seMonthDays);
}

unsigned TTriggerPanels::checkedWeekdays() const
{
    // In the drop-down list Wednesday, index 3, gives 8. The check list can give several bits or
    // none.
    return cbDaysOfTheWeek ? 1u << cbDaysOfTheWeek->currentIndex() : checkedBits(cbDaysOfTheWeeks);
}

TNewTaskTrigger TTriggerPanels::Read() const
{
    TNewTaskTrigger t;
    t.type = ShownKind();
    // The kept values go in first and the kind's fields overwrite them below. The weekly and
    // monthly panels have no date field, so their begin date remains the one from Load() or
    // SetMoment().
    t.beginDate = m_beginDate;
    t.details = m_details;
    switch (t.type) {
    case ttOnce:
        t.startTime = dtStartTimeOnce->time();
        t.beginDate = dtStartDateOnce->date();
        break;
    case ttDaily:
        t.startTime = dtStartTimeDaily->time();
        t.beginDate = dtStartDateDaily->date();
        // The spin box keeps its number while it is off, so the button is asked first: with 5 left
        // in it, "Every day" still gives 1.
        t.details.daysInterval = rbEveryDay->isChecked() ? 1u : unsigned(seIntervalDaily->value());
        break;
    case ttWeekly:
        t.startTime = dtStartTimeWeekly->time();
        t.details.weeksInterval = unsigned(seWeekInterval->value());
        t.details.daysOfWeek = checkedDays();
        break;
    case ttMonthlyDate:
        t.startTime = dtStartTimeMonthly->time();
        t.details.daysOfMonth = checkedMonthDays();
        t.details.months = checkedMonths();
        break;
    case ttMonthlyDow:
        t.startTime = dtStartTimeMonthly->time();
        // Undoes the shift made in Load(): "First" is index 0 and gives 1, "Last" is index 4 and
        // gives 5.
        t.details.whichWeek = cbWhichWeek->currentIndex() + 1;
        t.details.daysOfWeek = checkedWeekdays();
        t.details.months = checkedMonths();
        break;
    default:
        // A kind without a panel has no start time to read, so startTime stays as the new record
        // has it.
        break;
    }
    return t;
}

void TTriggerPanels::updateEnabled()
{
    // The stack of two lists exists only where several days can be chosen; with a single day both
    // forms are visible at once and only their enabled state changes.
    if (m_monthlyChoice)
        m_monthlyChoice->setCurrentIndex(rbMonthlyDow->isChecked() ? 1 : 0);
    seIntervalDaily->setEnabled(rbEvery->isChecked());
    const bool byDate = rbMonthlyDate->isChecked();
    // Of these two only the one for the mode in use exists, and the null one is skipped. The casts
    // give the braced list a single element type, without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(seMonthDay), static_cast<QWidget*>(seMonthDays)})
        if (w)
            w->setEnabled(byDate);
    for (QWidget* w : {static_cast<QWidget*>(cbWhichWeek), static_cast<QWidget*>(cbDaysOfTheWeek),
                       static_cast<QWidget*>(cbDaysOfTheWeeks)})
        if (w)
            w->setEnabled(!byDate);
}
