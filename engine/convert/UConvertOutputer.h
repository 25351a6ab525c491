#pragma once
// An outputer that observes one conversion status: Bind points the status's six events at
// this outputer's handlers, so one status has at most one outputer.
#include "engine/convert/UConvertStatus.h"
#include "engine/convert/UOutputer.h"

class TConvertOutputer : public TOutputer {
    MORVANE_OBJECT(TConvertOutputer)
public:
    TConvertOutputer() = default;
    // The status must not call into a freed outputer.
    ~TConvertOutputer() override { Unbind(); }

    void SetStatus(TConvertStatus* status) { Status = status; }
    TConvertStatus* GetStatus() const { return Status; }

    void Bind() override
    {
        if (!Status)
            return;
        Status->OnError = [this](TConvertStatus*) { OnError(); };
        Status->OnStop = [this](TConvertStatus*) { OnStop(); };
        Status->OnStart = [this](TConvertStatus*) { OnStart(); };
        Status->OnEnd = [this](TConvertStatus*) { OnEnd(); };
        Status->OnProgress = [this](TConvertStatus*) { OnProgress(); };
        Status->OnTick = [this](TConvertStatus*) { OnTick(); };
        Status->LogFailure = LogFailure();
        m_bound = Status;
    }
    void Unbind()
    {
        if (!m_bound)
            return;
        m_bound->OnError = m_bound->OnStop = m_bound->OnStart = m_bound->OnEnd = m_bound->OnProgress = m_bound->OnTick =
            nullptr;
        m_bound = nullptr;
    }

    virtual void OnError() = 0;
    virtual void OnStop() = 0;
    virtual void OnStart() = 0;
    virtual void OnEnd() = 0;
    virtual void OnProgress() = 0;
    // The rows taken, the wait and the clock moved (a window's run: see TConvertStatus).
    virtual void OnTick() {}

protected:
    void LogFailed(const QString& text) override
    {
        TOutputer::LogFailed(text);
        if (m_bound)
            m_bound->LogFailure = LogFailure();
    }

    TConvertStatus* Status = nullptr;  // not owned

private:
    TConvertStatus* m_bound = nullptr;
};
