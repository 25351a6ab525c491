#include "ui/service/UNotifyUpdateDlg.h"

#include "foundation/ULog.h"
#include "foundation/UWebSettings.h"
#include "platform/Exceptions.h"
#include "ui/UGuarded.h"
#include "ui/UHyperLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The running checks: a worker each, joined when window mode ends (or when a later check
// starts and finds it done).
struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

struct Workers {
    std::mutex mutex;
    std::vector<Worker> list;
    std::atomic<bool> stopping{false};

    void reapDone()
    {
        for (auto it = list.begin(); it != list.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
};

Workers& workers()
{
    static Workers w;
    return w;
}

void runCheck(TNotifyUpdateDlg::Kind kind, TUpdateCheckSettings settings)
{
    try {
        TUpdateCheck check(std::move(settings));
        const TUpdateNotice notice =
            kind == TNotifyUpdateDlg::Kind::Automatic ? check.DoNotifyUpdate() : check.DoCheckUpdate();
        if (notice.Show && !workers().stopping.load())
            QMetaObject::invokeMethod(
                qApp, [notice] { guarded([&notice] { TNotifyUpdateDlg::ShowNotice(notice); })(); },
                Qt::QueuedConnection);
    } catch (const std::exception& e) {
        // A settings store that cannot be written: the check shows nothing.
        TLog::Global()->Warn(QStringLiteral("Update check: ") + MessageOf(e));
    } catch (...) {
        // Nothing may leave a worker thread.
    }
}

}  // namespace

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NotifyUpdateDlg"));
    setAutoFillBackground(true);
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe8));
    setPalette(cream);

    QFont text = font();
    text.setPixelSize(13);
    auto label = [this, &text](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setFont(text);
        QPalette black = l->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(black);
        return l;
    };
    lblHeader = label("lblHeader");
    QFont header = text;
    header.setBold(true);
    lblHeader->setFont(header);
    lblHeader->setWordWrap(true);
    lblNotify = label("lblNotify");
    lblLink = new THyperLink(this);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    QFont link = lblLink->font();
    link.setPixelSize(13);
    lblLink->setFont(link);
    chkNotShow = new QCheckBox(QStringLiteral("Do not remind me again"), this);
    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(chkNotShow, &QCheckBox::clicked, this, guarded([this] { chkNotShowClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(4);
    layout->addWidget(lblHeader);
    layout->addSpacing(6);
    layout->addWidget(lblNotify);
    layout->addWidget(lblLink, 0, Qt::AlignLeft);
    layout->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    setTabOrder(lblLink, chkNotShow);
    setTabOrder(chkNotShow, btnClose);
    setFixedSize(ClientWidth, ClientHeight);
    // Return closes the notice: the link opens only when the user goes to it.
    btnClose->setFocus();
}

void TNotifyUpdateDlg::SetNotice(const TUpdateNotice& notice)
{
    setWindowTitle(notice.Caption);
    lblHeader->setText(notice.Header);
    lblNotify->setText(notice.Notify.trimmed());
    // A long address is shortened in its middle on the label; the tooltip holds it whole.
    lblLink->setText(lblLink->fontMetrics().elidedText(notice.Link, Qt::ElideMiddle, ClientWidth - 40));
    lblLink->setToolTip(notice.Link);
    lblLink->URL = notice.Link;
    lblNotify->setVisible(!notice.Link.isEmpty());
    lblLink->setVisible(!notice.Link.isEmpty());
}

void TNotifyUpdateDlg::chkNotShowClick()
{
    TUpdateCheck::SaveNotNotifyUpdate(chkNotShow->isChecked());
}

QWidget* TNotifyUpdateDlg::FrontWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // The window shown last that the user works in (not a popup, a tool tip or another notice).
    QWidget* front = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog) && !qobject_cast<TNotifyUpdateDlg*>(w))
            front = w;
    }
    return front;
}

TNotifyUpdateDlg* TNotifyUpdateDlg::ShowNotice(const TUpdateNotice& notice)
{
    if (!notice.Show)
        return nullptr;
    // Over the window in front (the logon, the main window): a dialog stays above its parent,
    // so the notice never opens behind the window the user looks at.
    auto* dialog = new TNotifyUpdateDlg(FrontWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetNotice(notice);
    dialog->setModal(true);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void TNotifyUpdateDlg::NotifyUpdate()
{
    // The update check starts before the main window, which loads "[Web]" again when it opens.
    TWebSettings::Load();
    if (TWebSettings::VersionCheckUrl().isEmpty())
        return;
    StartCheck(Kind::Automatic, TUpdateCheckSettings::FromWebSettings());
}

void TNotifyUpdateDlg::CheckUpdate()
{
    if (TWebSettings::VersionCheckUrl().isEmpty())
        return;
    StartCheck(Kind::Menu, TUpdateCheckSettings::FromWebSettings());
}

void TNotifyUpdateDlg::StartCheck(Kind kind, TUpdateCheckSettings settings)
{
    Workers& w = workers();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.reapDone();
    settings.KeepGoing = [] { return !workers().stopping.load(); };
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([kind, settings = std::move(settings), done]() mutable {
        runCheck(kind, std::move(settings));
        done->store(true);
    });
    w.list.push_back(Worker{std::move(thread), done});
}

void TNotifyUpdateDlg::WaitForChecks()
{
    Workers& w = workers();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.stopping.store(true);
    for (Worker& worker : w.list)
        worker.thread.join();
    w.list.clear();
    w.stopping.store(false);
}
