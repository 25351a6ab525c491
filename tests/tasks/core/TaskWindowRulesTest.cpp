// What the task windows decide without a widget: the time choices of the properties form,
// the new-task wizard's kinds, pages, triggers and parameters, what "Account Info" says of a
// trigger the session watcher starts, the question about a user the system does not know, and
// the warning after saving a task that needs the login manager.
#include "tasks/core/UNewTaskRules.h"
#include "tasks/core/UTaskStartWarning.h"
#include "tasks/core/UTaskTimeChoices.h"

#include <gtest/gtest.h>

namespace {

// Covers both directions between the form's item lists and stored durations: item text to duration
// when saving, duration to list index when showing. The index lookup goes by length of time, not
// by spelling, so a stored value need not look like the text the form itself would write.
TEST(TaskTimeChoices, ItemTextsAndTheChoiceAStoredDurationShows)
{
    // The number goes in front of the unit's letter, and hours and minutes get a T before them
    // while days do not: "15 minutes" gives PT15M, "3 days" gives P3D. Singular and plural units
    // are both read. A text without a blank has no unit to split off and comes back unchanged, the
    // empty one included.
    const struct {
        const char* item;
        const char* duration;
    } texts[] = {
        {"1 hour", "PT1H"}, {"3 days", "P3D"}, {"0 minutes", "PT0M"}, {"15 minutes", "PT15M"},
        {"Immediately", "Immediately"},  // no blank: as it stands
        {"7", "7"},                      // the restart count's digits
        {"", ""},
    };
    // The item text is printed on failure because the rows have no other label.
    for (const auto& c : texts)
        EXPECT_EQ(ItemTextToDuration(QString::fromLatin1(c.item)), QString::fromLatin1(c.duration)) << c.item;

    // The index is the position in the list named in the same row, so inserting or reordering a
    // choice shifts these numbers. -1 means that no entry matches. The struct holds the list by
    // reference; initialised in braces like this, it also keeps a returned temporary alive as long
    // as the array.
    const struct {
        const QStringList& items;
        const char* stored;
        int index;
    } shown[] = {
        {StopRunningChoices(), "PT1H", 0},
        {StopRunningChoices(), "PT12H", 4},
        {StopRunningChoices(), "PT72H", 6},   // the stored default is three days
        {StopRunningChoices(), "P1DT0H0M", 5},  // as MaxRunTime writes one day
        {StopRunningChoices(), "PT7M", -1},   // no choice stands for it
        {StopRunningChoices(), "PT0S", -1},   // no limit
        {StopRunningChoices(), "", -1},
        {DeleteAfterChoices(), "P90D", 2},
        {DeleteAfterChoices(), "Immediately", 0},
        {DeleteAfterChoices(), "PT0S", 0},    // the runner deletes at once either way
        {DeleteAfterChoices(), "P1M", 1},     // a month counts 30 days, never "at once"
        {RestartIntervalChoices(), "PT15M", 3},
        {RestartIntervalChoices(), "PT1H0M", 5},
    };
    // Equal lengths must meet whatever their units: PT72H is 72 hours, so it finds the three-day
    // entry at 6, and PT1H0M finds the one-hour entry at 5. Zero depends on the list: PT0S finds
    // "Immediately" at 0 in the delete list, but gives -1 in the stop list, which has no zero
    // entry.
    for (const auto& c : shown)
        EXPECT_EQ(GetTimeIndex(c.items, QString::fromLatin1(c.stored)), c.index) << c.stored;
    // One constant serves all three lists. The table above puts PT15M at 3 in the restart list, so
    // the constant is 3 and the fourth entry of each list is its ticked value. Moving an entry in
    // one list changes that list's default without touching the constant.
    EXPECT_EQ(StopRunningChoices().at(kTickedTimeIndex), QStringLiteral("8 hours"));
    EXPECT_EQ(DeleteAfterChoices().at(kTickedTimeIndex), QStringLiteral("180 days"));
    EXPECT_EQ(RestartIntervalChoices().at(kTickedTimeIndex), QStringLiteral("15 minutes"));
}

TEST(NewTaskRules, KindsPagesAndTheirOrder)
{
    // Position in this list is the index that NewTaskKindType takes, so the texts and the types
    // array below must stay in the same order. The comparison is exact, in wording as well as
    // order.
    EXPECT_EQ(NewTaskKindTexts(),
              (QStringList{"One time only", "Daily", "Weekly", "Monthly", "Wen my computer starts", "When I log on",
                           "Wnen Idle", "On connection to user session", "On disconnect from user session",
                           "On workstation lock", "On workstation unlock"}));
    const TTriggerType types[] = {ttOnce,   ttDaily,     ttWeekly,       ttMonthlyDate, ttAtStartup, ttAtLogon,
                                  ttOnIdle, ttOnConnect, ttOnDisconnect, ttOnLock,      ttOnUnlock};
    // The bounds in the loop follow from the order of the kinds: 0 to 3 are the time kinds and 4
    // to 10 the event kinds. A kind added to the list needs a new entry in types, a higher loop
    // limit and a fresh look at these index conditions.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(NewTaskKindType(i), types[i]) << i;
        EXPECT_EQ(IsEventKind(types[i]), i >= 4) << i;
        // Startup (4) and idle (6) are the two event kinds that belong to no particular user,
        // hence the gap between 5 and 7.
        EXPECT_EQ(HasUserChoice(types[i]), i == 5 || i >= 7) << i;
        // Connect and disconnect alone can tell a local session from a remote one; lock and unlock
        // offer a user but no connection.
        EXPECT_EQ(HasConnectionChoice(types[i]), i == 7 || i == 8) << i;
    }
    // The second argument turns the monthly kind from days of the month to days of the week. It
    // leaves another kind as it is, which the daily line below shows.
    EXPECT_EQ(NewTaskKindType(3, true), ttMonthlyDow);
    EXPECT_EQ(NewTaskKindType(1, true), ttDaily);
    // Index 11 is the first past the end and must give ttUnknown, not the last kind.
    EXPECT_EQ(NewTaskKindType(11), ttUnknown);

    using P = TNewTaskPage;
    // Time kinds walk every page; startup and logon have no details page either way.
    const struct {
        // Each row gives the kind, the page the wizard is on, and the page reached by going
        // forward and by going back.
        TTriggerType kind;
        P from, next, back;
    } flow[] = {
        {ttDaily, P::CustomData, P::TaskName, P::CustomData},
        {ttDaily, P::TaskName, P::TriggerDetails, P::CustomData},
        {ttDaily, P::TriggerDetails, P::AccountInfo, P::TaskName},
        {ttDaily, P::AccountInfo, P::Finish, P::TriggerDetails},
        {ttDaily, P::Finish, P::Finish, P::AccountInfo},
        {ttAtLogon, P::TaskName, P::AccountInfo, P::CustomData},
        {ttAtStartup, P::AccountInfo, P::Finish, P::TaskName},
        {ttOnLock, P::TaskName, P::AccountInfo, P::CustomData},
        {ttOnIdle, P::AccountInfo, P::Finish, P::TaskName},
    };
    // Both directions are checked for a row so that a skipped page is skipped both ways: for an
    // event kind, TaskName leads on to AccountInfo, and AccountInfo leads back to TaskName. At the
    // ends the wizard stays put: back from CustomData is CustomData, and next from Finish is
    // Finish.
    for (const auto& f : flow) {
        EXPECT_EQ(NextNewTaskPage(f.from, f.kind), f.next) << NewTaskPageName(f.from).toStdString() << " " << f.kind;
        EXPECT_EQ(PreviousNewTaskPage(f.from, f.kind), f.back) << NewTaskPageName(f.from).toStdString() << " " << f.kind;
    }
}

TEST(NewTaskRules, TriggersAreCompleteWithTheirDaysAndMonths)
{
    // The fields are bit masks. Weekdays count from Sunday as 1, so Monday is 2, Friday 32, and
    // both together 34. Months count from January as 1, so March is 4 and December 2048. A weekly
    // trigger needs a weekday bit, and both monthly types need a month bit.
    const struct {
        TTriggerType type;
        unsigned daysOfWeek, daysOfMonth, months;
        bool complete;
    } cases[] = {
        {ttOnce, 0, 0, 0, true},
        {ttDaily, 0, 0, 0, true},
        {ttWeekly, 0, 0, 0, false},                          // no day ticked
        {ttWeekly, 2 | 32, 0, 0, true},                      // Monday and Friday
        {ttMonthlyDate, 0, DayOfMonthBit(31), 0, false},     // no month ticked
        {ttMonthlyDate, 0, DayOfMonthBit(31), 1 | 4, true},  // day 31 of January and March
        {ttMonthlyDow, 4, 0, 0, false},
        {ttMonthlyDow, 4, 0, 2048, true},
    };
    // A fresh trigger per row keeps bits of the previous row out of the next one; whatever the row
    // does not set stays at its default.
    for (const auto& c : cases) {
        TNewTaskTrigger t;
        t.type = c.type;
        t.details.daysOfWeek = c.daysOfWeek;
        t.details.daysOfMonth = c.daysOfMonth;
        t.details.months = c.months;
        EXPECT_EQ(t.Complete(), c.complete) << c.type << " " << c.daysOfWeek << " " << c.months;
    }
    // Day d sits at bit d - 1, so day 31 is bit 30 and the whole month fits into 32 bits.
    EXPECT_EQ(DayOfMonthBit(31), 1u << 30);
    EXPECT_EQ(DayOfMonthBit(1), 1u);
}

TEST(NewTaskRules, ThisProgramGetsTheTaskNameAsItsLastParameter)
{
    // The name is appended after one blank, and without a leading blank when there are no
    // parameters yet. A name that contains a blank is put in quotes, since otherwise "task=nightly
    // orders" would reach the runner as two words.
    const struct {
        const char* parameters;
        const char* name;
        bool own;
        const char* result;
    } cases[] = {
        {"x", "nightly", true, "x task=nightly"},  // a bare name is an unknown parameter
        {"x", "nightly orders", true, "x task=\"nightly orders\""},  // one word for the runner
        {"", "nightly", true, "task=nightly"},
        {"x", "nightly", false, "x"},                           // another program: as typed
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewTaskParameters(QString::fromLatin1(c.parameters), QString::fromLatin1(c.name), c.own),
                  QString::fromLatin1(c.result))
            << c.parameters << " / " << c.name;
}

TEST(TaskStartWarning, NamesWhatWillNotStartTheTaskAndWhy)
{
    // This text stands for the reason the login manager gives no answer. A non-empty reason is
    // what lets a warning appear, and it must come out word for word at the end of the message.
    const QString why = QStringLiteral("no system bus: Failed to connect to socket /x: No such file or directory");
    // The other records are copied from this one, so they share its begin date and differ in the
    // fields set after the copy. miraLogon is copied from ownLogon and takes its logon type from
    // there.
    TTriggerRecord lock;
    lock.type = ttOnLock;
    lock.beginDate = QDate(2024, 3, 4);
    TTriggerRecord idle = lock;
    idle.type = ttOnIdle;
    TTriggerRecord daily = lock;
    daily.type = ttDaily;
    daily.startHour = 7;
    TTriggerRecord offLock = lock;
    offLock.enabled = false;
    TTriggerRecord ownLogon = lock;
    ownLogon.type = ttAtLogon;
    ownLogon.userName = QStringLiteral("clerk");
    TTriggerRecord miraLogon = ownLogon;
    miraLogon.userName = QStringLiteral("mira");
    const QString watcher = QStringLiteral("will not start it: the session watcher, which starts tasks on logons and "
                                           "session events, cannot follow the login manager.");
    // Added when the logon trigger covers the user passed to TaskStartWarning, here clerk. The row
    // for mira has the same trigger type but must not get this sentence.
    const QString ownDesktop = QStringLiteral(" Your own logins at this computer's desktop still start it.");
    // This line comes from the task's needLogon setting, not from a trigger, so a task with
    // nothing but a daily trigger gets it too.
    const QString logon = QStringLiteral("- It will not start at all while \"Start Only when user logged on\" is ticked: "
                                         "the login manager cannot say whether you are logged on (\"Did not start\" in "
                                         "the task list).");
    // needs and says are separate expectations because they can differ: when the login manager
    // answers, the task still needs it, yet there is nothing to warn about. Disabled tasks and
    // disabled triggers drop out of both. In the row with two affected triggers, both names share
    // one line and the daily one is left out.
    const struct {
        const char* trap;
        std::vector<TTriggerRecord> triggers;
        bool needLogon, enabled;
        QString problem;
        bool needs;       // NeedsLoginManager
        QStringList says;  // empty: no warning
    } cases[] = {
        {"a lock trigger", {lock}, false, true, why, true, {QStringLiteral("- \"At session lock (any user)\" ") + watcher}},
        {"two of them, one a time", {daily, lock, idle}, false, true, why, true,
         {QStringLiteral("- \"At session lock (any user)\", \"When computer is idle\" ") + watcher}},
        {"the user's own logon: the desktop still starts it", {ownLogon}, false, true, why, true,
         {QStringLiteral("- \"At logon (user clerk)\" ") + watcher + ownDesktop}},
        {"another user's logon", {miraLogon}, false, true, why, true, {QStringLiteral("- \"At logon (user mira)\" ") + watcher}},
        {"logged on only", {daily}, true, true, why, true, {logon}},
        {"both", {lock}, true, true, why, true, {QStringLiteral("- \"At session lock (any user)\" ") + watcher, logon}},
        {"the login manager answers", {lock}, true, true, QString(), true, {}},
        {"a disabled task needs nothing", {lock}, true, false, why, false, {}},
        {"a disabled trigger starts nothing anyway", {offLock, daily}, false, true, why, false, {}},
        {"a time trigger alone", {daily}, false, true, why, false, {}},
    };
    for (const auto& c : cases) {
        TTaskDefinition task;
        task.triggers = c.triggers;
        task.needLogon = c.needLogon;
        task.enabled = c.enabled;
        const QString text =
            TaskStartWarning(QStringLiteral("Note"), task, c.problem, QStringLiteral("clerk"), LocaleSettings::enUS());
        // Silence and need are checked before the continue, so the rows without a warning are
        // tested as well.
        EXPECT_EQ(text.isEmpty(), c.says.isEmpty()) << c.trap << ": " << text.toStdString();
        EXPECT_EQ(NeedsLoginManager(task), c.needs) << c.trap;
        if (c.says.isEmpty())
            continue;
        // The whole message is compared, so order and line breaks count. For the row "both" that
        // is the heading, the trigger line, the logon line, an empty line, and then the login
        // manager sentence with its reason.
        EXPECT_EQ(text, QStringLiteral("The task \"Note\" is saved, but on this computer:\n") + c.says.join(u'\n') +
                            QStringLiteral("\n\nThe login manager (systemd-logind on the system bus) does not answer here: ") +
                            why)
            << c.trap;
    }
}

TEST(NewTaskRules, AccountInfoNamesWhoseSessionsStartAWatchedTrigger)
{
    // No login manager problem is set yet, so the first table runs as if the login manager
    // answers. userName is the scheduling user, against whom a trigger's user is compared to
    // choose between "yours" and a name.
    TWhenItRuns facts;
    facts.userName = QStringLiteral("clerk");
    const auto trigger = [](TTriggerType type, const char* user, unsigned connection = 0) {
        TTriggerRecord t;
        t.type = type;
        t.userName = QString::fromLatin1(user);
        t.connectionType = connection;
        return t;
    };
    // The ending follows from the trigger's user: empty means anyone, so the text adds that
    // another's session counts too; clerk needs no addition; mira gets "not as mira". Idle also
    // has an empty user but ends plainly, because no session is involved. Connection 1 reads as
    // local, 2 as remote, and 0 adds no word.
    const struct {
        const char* trap;
        TTriggerRecord trigger;
        const char* starts;  // after "The session watcher starts this task "
        const char* runsAs;  // after "The task runs as clerk, the user who schedules it"
    } cases[] = {
        {"any user's logon", trigger(ttAtLogon, ""), "when a session of any user begins",
         ", also when the session is another user's."},
        {"the scheduling user's own logon", trigger(ttAtLogon, "clerk"), "when a session of yours begins", "."},
        {"another user's logon", trigger(ttAtLogon, "mira"), "when a session of the user mira begins", ", not as mira."},
        {"a local connect", trigger(ttOnConnect, "mira", 1), "when a local session of the user mira becomes active",
         ", not as mira."},
        {"a remote disconnect", trigger(ttOnDisconnect, "", 2), "when a remote session of any user becomes inactive",
         ", also when the session is another user's."},
        {"a connect from anywhere", trigger(ttOnConnect, "clerk", 0), "when a session of yours becomes active", "."},
        {"a lock", trigger(ttOnLock, ""), "when a session of any user is locked", ", also when the session is another user's."},
        {"an unlock", trigger(ttOnUnlock, "mira"), "when a session of the user mira is unlocked", ", not as mira."},
        {"idle has no user", trigger(ttOnIdle, ""), "when the computer becomes idle", "."},
    };
    // Start and end are matched separately, which leaves the text between them free. Matching the
    // end also proves that no login manager paragraph follows.
    for (const auto& c : cases) {
        const QString text = NewTaskWhenItRunsText(c.trigger, true, facts);
        EXPECT_TRUE(text.startsWith(QStringLiteral("The session watcher starts this task ") + QLatin1String(c.starts)))
            << c.trap << ": " << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("The task runs as clerk, the user who schedules it") + QLatin1String(c.runsAs)))
            << c.trap << ": " << text.toStdString() << " (the login manager answers: nothing more)";
    }

    // Where the login manager does not answer: the warning after saving says it, in its words.
    facts.loginManagerProblem = QStringLiteral("no system bus: x");
    const QString silent = QStringLiteral("The login manager (systemd-logind on the system bus) does not answer here: "
                                          "no system bus: x");
    const QString watcher = QStringLiteral(" will not start it: the session watcher, which starts tasks on logons and "
                                           "session events, cannot follow the login manager.");
    // The sentence about logins at the desktop is missing here, since mira is not the scheduling
    // user.
    EXPECT_TRUE(NewTaskWhenItRunsText(trigger(ttAtLogon, "mira"), true, facts)
                    .endsWith(QStringLiteral(", not as mira.\n\n\"At logon (user mira)\"") + watcher + u' ' + silent));
    // Any user includes the scheduling user, so here the desktop sentence stands between the
    // watcher's sentence and the login manager's.
    EXPECT_TRUE(NewTaskWhenItRunsText(trigger(ttAtLogon, ""), true, facts)
                    .endsWith(QStringLiteral("\"At logon (any user)\"") + watcher +
                              QStringLiteral(" Your own logins at this computer's desktop still start it. ") + silent));
    // A time trigger needs no login manager.
    facts.backendName = QStringLiteral("crontab");
    // The problem set above is still in facts, so it is the trigger's kind that keeps the
    // paragraph away.
    EXPECT_FALSE(NewTaskWhenItRunsText(trigger(ttDaily, ""), false, facts).contains(QStringLiteral("does not answer")));
}

TEST(NewTaskRules, AUserTheSystemDoesNotKnowIsQuestioned)
{
    // The lookup asks the user database of the machine that runs the test. An account with this
    // name there would make the first three rows fail, just as a missing root would fail the
    // fourth.
    const QString nobody = QStringLiteral("no-such-user-x7q");
    const struct {
        const char* trap;
        TTriggerType type;
        QString user;
        unsigned connection;
        const char* named;  // the trigger as the question names it; null: no question
    } cases[] = {
        {"a logon of a user nobody has", ttAtLogon, nobody, 0, "At logon (user no-such-user-x7q)"},
        {"with its connection", ttOnDisconnect, nobody, 2,
         "At disconnect from user session (user no-such-user-x7q, a connection from a remote computer)"},
        {"a lock", ttOnLock, nobody, 0, "At session lock (user no-such-user-x7q)"},
        {"root is known everywhere", ttAtLogon, QStringLiteral("root"), 0, nullptr},
        {"any user", ttAtLogon, QString(), 0, nullptr},
        {"idle has no user, whatever is stored", ttOnIdle, nobody, 0, nullptr},
        {"nor has a time trigger", ttDaily, nobody, 0, nullptr},
    };
    // The user is stored in the record even for idle and daily triggers, which shows that the type
    // is looked at and a leftover name raises no question.
    for (const auto& c : cases) {
        TTriggerRecord t;
        t.type = c.type;
        t.userName = c.user;
        t.connectionType = c.connection;
        const QString question = UnknownUserQuestion(t);
        // An empty question means there is nothing to ask. These rows must leave the loop here, as
        // they have no trigger text to build the expected question from.
        if (!c.named) {
            EXPECT_EQ(question, QString()) << c.trap;
            continue;
        }
        // Both placeholders are filled in one call, so a percent sign inside a value would not be
        // taken for another placeholder. %2 is the trigger's full description, including the
        // connection when one is set.
        EXPECT_EQ(question, QStringLiteral("There is no user \"%1\" on this computer: the system's user database does "
                                           "not know the name, so \"%2\" would never start this task.\n\nDo you want "
                                           "to keep this user?")
                                .arg(nobody, QLatin1String(c.named)))
            << c.trap;
    }
}

}  // namespace
